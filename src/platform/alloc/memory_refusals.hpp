// Who waits for whom when the system refuses memory while several threads work at once.
//
// The great users of memory are parses: a tree holds many times the bytes of its text. Each is
// watched on its thread (`Watch`, with the size of what it parses), and a parse that the system
// refuses memory stops and releases all it built, served meanwhile from a reserve that one parse
// at a time may hold. So a refusal is often passing: memory comes back when a parse under way
// ends. The rules:
// - A watched parse that is refused waits while another parse holds the reserve, or while a
//   parse that comes before it is under way (a larger one; of the same size, one begun earlier),
//   until some parse ends, and is then to ask the system again. When none is in its way it takes
//   the reserve: it has run out, and is to stop.
// - A request outside every watched parse that is refused waits, while a parse is under way, until
//   some parse ends, and is then to be asked again; with none under way the refusal stands. A
//   thread whose own parse is under way never waits this way.
// So the largest parse is the one that runs out, and what the others ask for waits for it to give
// its memory back rather than failing beside it. A parse waits only for parses that come before it
// or for the holder of the reserve, and the holder waits for nothing: every wait ends once the
// parses it waits for have ended, and each parse's work is bounded by its budget. Nothing is timed.
//
// Thread safety: every member may be called from any thread at the same time. Nothing here
// allocates, so that the functions may be called from an allocator that was refused.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

class MemoryRefusals {
 public:
  MemoryRefusals() = default;
  MemoryRefusals(const MemoryRefusals&) = delete;
  MemoryRefusals& operator=(const MemoryRefusals&) = delete;

  // The refusals of the whole process, made on first use without asking the allocator, and never
  // destroyed.
  static MemoryRefusals& process();

  // A parse under way on the calling thread, from its construction to its destruction; one at a
  // time on a thread. The parse is to have released what it built, reserve blocks included,
  // before its watch ends.
  class Watch {
   public:
    // `size`: the bytes it parses, which rank it among the parses under way.
    Watch(MemoryRefusals& refusals, std::uint64_t size);
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // Gives the reserve back if it holds it, and wakes every thread that waits.
    ~Watch();

   private:
    friend class MemoryRefusals;
    bool comes_before(const Watch& other) const;

    MemoryRefusals& refusals_;
    std::uint64_t size_;
    std::uint64_t begun_ = 0;  // its place among the watches begun
    Watch* previous_ = nullptr;
    Watch* next_ = nullptr;
  };

  enum class Turn {
    AskAgain,     // a parse in the way has ended: memory may have come back
    HoldReserve,  // the parse holds the reserve (it may have held it before): it has run out
  };

  // The watched parse of the calling thread was refused memory: waits while another holds the
  // reserve or a parse that comes before it is under way, until one of them ends.
  Turn refused_in_watch(Watch& watch);

  // A request of the calling thread outside its watched parse was refused: true after waiting
  // until a parse under way has ended, false at once when none is under way or when the calling
  // thread's own parse is.
  bool wait_for_release();

  // How many threads wait now; for tests, which wait for a thread to be waiting.
  std::size_t waiting() const;

 private:
  void wait_for_an_end(std::unique_lock<std::mutex>& hold);

  mutable std::mutex lock_;
  std::condition_variable ended_;
  Watch* first_ = nullptr;  // the watches under way, a list through their own links
  const Watch* holder_ = nullptr;
  std::uint64_t begun_ = 0;  // watches begun so far
  std::uint64_t ends_ = 0;   // watches ended so far
  std::size_t waiting_ = 0;
};

}  // namespace platform
