// The process-wide table of meta-variable names.
#include "norvel-core/var_names.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/invariant.hpp"

namespace norvel_core {
namespace {

// Names live in fixed chunks that never move, so a reader holding an id reaches its name
// through one atomic load; the map from names to ids is only touched under the lock.
class VarNames {
 public:
  VarId intern(std::string_view name) {
    const std::lock_guard lock(mutex_);
    if (const auto found = ids_.find(name); found != ids_.end()) return found->second;
    const std::uint32_t id = count_;
    const std::size_t chunk = id / kChunkSize;
    if (chunk == kChunks) platform::invariant_failure("too many meta-variable names");
    if (chunk_owners_[chunk] == nullptr) {
      chunk_owners_[chunk] = std::make_unique<std::string[]>(kChunkSize);
      chunks_[chunk].store(chunk_owners_[chunk].get(), std::memory_order_release);
    }
    std::string& slot = chunk_owners_[chunk][id % kChunkSize];
    slot = name;
    ids_.emplace(std::string_view(slot), VarId{id});
    count_ = id + 1;
    return VarId{id};
  }

  std::string_view name(VarId id) const {
    const auto index = static_cast<std::uint32_t>(id);
    const std::string* chunk = chunks_[index / kChunkSize].load(std::memory_order_acquire);
    return chunk[index % kChunkSize];
  }

 private:
  static constexpr std::size_t kChunkSize = 1024;
  static constexpr std::size_t kChunks = 4096;

  std::mutex mutex_;
  std::unordered_map<std::string_view, VarId> ids_;
  std::uint32_t count_ = 0;
  std::array<std::unique_ptr<std::string[]>, kChunks> chunk_owners_;
  std::array<std::atomic<const std::string*>, kChunks> chunks_{};
};

VarNames& table() {
  static VarNames names;
  return names;
}

}  // namespace

VarId intern_var(std::string_view name) { return table().intern(name); }

std::string_view var_name(VarId id) { return table().name(id); }

}  // namespace norvel_core
