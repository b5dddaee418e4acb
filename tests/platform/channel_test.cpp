// Channel: order, deadlines, closed senders and receivers, wake-ups across threads.
#include "platform/process/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Channel, ValuesArriveInOrderThenTheClosedSenderShows) {
  auto [sender, receiver] = platform::make_channel<std::string>();
  EXPECT_TRUE(sender.send("one"));
  // An empty string is a value like any other: it must arrive as "" and not be taken for the end
  // of the channel.
  EXPECT_TRUE(sender.send(""));
  sender = platform::Sender<std::string>();  // dropped: what was queued is still taken
  EXPECT_EQ(receiver.receive(), "one");
  EXPECT_EQ(receiver.receive_until(Clock::now() + 1s), "");
  EXPECT_EQ(receiver.receive(), std::nullopt);
  // The same end shows in two ways: `receive` gives no value, while `receive_until` gives an error
  // that tells a closed channel from a passed deadline.
  EXPECT_EQ(receiver.receive_until(Clock::now() + 1s).error(), platform::ReceiveFailure::Disconnected);
}

TEST(Channel, DeadlinesPassButAQueuedValueIsTakenAtOnce) {
  auto [sender, receiver] = platform::make_channel<int>();
  // Taken before the wait, so that the deadline and the measured time count from the same moment.
  const auto start = Clock::now();
  EXPECT_EQ(receiver.receive_until(start + 50ms).error(), platform::ReceiveFailure::TimedOut);
  EXPECT_GE(Clock::now() - start, 50ms);
  sender.send(7);
  EXPECT_EQ(receiver.receive_until(start), 7);  // deadline long past
}

TEST(Channel, SendingFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = platform::make_channel<int>();
  receiver = platform::Receiver<int>();
  EXPECT_FALSE(sender.send(1));
}

TEST(Channel, AWaitingReceiverWakesForAnotherThread) {
  auto [sender, receiver] = platform::make_channel<int>();
  // The thread owns the only sender, which goes when the thread ends; that is why the last
  // `receive` finds the channel closed and does not wait.
  std::thread producer([s = std::move(sender)]() mutable {
    // Gives the receiver time to be waiting already when the first value is sent.
    std::this_thread::sleep_for(20ms);
    for (int i = 0; i < 1000; ++i) s.send(i);
  });
  // No deadline means waiting as long as it takes.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(receiver.receive_until(std::nullopt), i);
  producer.join();
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, ClonedSendersKeepTheChannelOpenUntilTheLastIsGone) {
  auto [sender, receiver] = platform::make_channel<int>();
  platform::Sender<int> other = sender.clone();
  sender = platform::Sender<int>();
  // A deadline of now asks without waiting; `Disconnected` here would mean that dropping one
  // sender had closed the channel.
  EXPECT_EQ(receiver.receive_until(Clock::now()).error(), platform::ReceiveFailure::TimedOut);  // still open
  EXPECT_TRUE(other.send(3));
  other = platform::Sender<int>();
  EXPECT_EQ(receiver.receive(), 3);
  EXPECT_EQ(receiver.receive(), std::nullopt);
  EXPECT_FALSE(platform::Sender<int>().clone().send(1));  // an empty sender clones to an empty one
}

}  // namespace
