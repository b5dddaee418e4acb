// Channels between threads: an unbounded queue with one receiving end and one or more sending
// ends (a sender can be cloned). The receiver notices when every sender has been dropped, a
// sender when the receiver has, and receiving can wait up to a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// Why a receive returned no value.
enum class ReceiveFailure {
  Disconnected,  // every sending end is gone and nothing is left in the queue
  TimedOut,      // the deadline passed before a value arrived
};

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Another sending end of the same channel (none when this one is empty).
  Sender clone() const {
    if (!shared_) return Sender();
    {
      std::lock_guard lock(shared_->mutex);
      shared_->senders += 1;
    }
    return Sender(shared_);
  }

  // Queues a value; false (and the value dropped) when the receiving end is gone.
  bool send(T value) {
    if (!shared_) return false;
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return false;
      shared_->queue.push_back(std::move(value));
    }
    shared_->arrived.notify_one();
    return true;
  }

 private:
  void close() {
    if (!shared_) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->senders -= 1;
    }
    shared_->arrived.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  using Clock = std::chrono::steady_clock;

  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits without a limit; none once the sender is gone and the queue is empty.
  std::optional<T> receive() {
    auto value = receive_until(std::nullopt);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

  // Waits until a value is queued, the sender is gone with nothing left, or the deadline
  // passes (none: no deadline). A value queued before the call is taken at once, even when
  // the deadline has already passed.
  std::expected<T, ReceiveFailure> receive_until(std::optional<Clock::time_point> deadline) {
    if (!shared_) return std::unexpected(ReceiveFailure::Disconnected);
    std::unique_lock lock(shared_->mutex);
    const auto ready = [&] { return !shared_->queue.empty() || shared_->senders == 0; };
    if (deadline) {
      if (!shared_->arrived.wait_until(lock, *deadline, ready)) return std::unexpected(ReceiveFailure::TimedOut);
    } else {
      shared_->arrived.wait(lock, ready);
    }
    if (shared_->queue.empty()) return std::unexpected(ReceiveFailure::Disconnected);
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return value;
  }

 private:
  void close() {
    if (!shared_) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      shared_->queue.clear();
    }
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A new channel: its sending and its receiving end.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace platform
