// Building the stacks of ignore lists and asking them about a path.
#include "platform/walk/ignore_stack.hpp"

namespace platform::walk {

namespace {

using glob::Verdict;

// The path as a layer sees it; `scratch` holds it when it has to be built.
std::string_view path_for(const IgnoreLayer& layer, std::string_view path, std::string& scratch) {
  if (layer.prefix.empty()) return path.substr(std::min(layer.skip, path.size()));
  scratch.assign(layer.prefix);
  if (!path.empty()) {
    scratch += '/';
    scratch.append(path);
  }
  return scratch;
}

// The verdict of the first layer of the chain that has one.
Verdict chain_verdict(const IgnoreLayer* layer, std::string_view path, bool is_dir) {
  thread_local std::string scratch;
  for (; layer != nullptr; layer = layer->weaker.get()) {
    const Verdict verdict = layer->list->verdict(path_for(*layer, path, scratch), is_dir);
    if (verdict != Verdict::None) return verdict;
  }
  return Verdict::None;
}

std::shared_ptr<const IgnoreLayer> layer_on(std::shared_ptr<const IgnoreLayer> weaker,
                                            std::shared_ptr<const glob::IgnoreList> list, std::string_view relative,
                                            std::string_view prefix) {
  if (!list || list->empty()) return weaker;
  auto layer = std::make_shared<IgnoreLayer>();
  layer->list = std::move(list);
  layer->prefix = std::string(prefix);
  layer->skip = prefix.empty() && !relative.empty() ? relative.size() + 1 : 0;
  layer->weaker = std::move(weaker);
  return layer;
}

}  // namespace

IgnoreLayer::~IgnoreLayer() {
  std::shared_ptr<const IgnoreLayer> next = std::move(weaker);
  while (next && next.use_count() == 1) next = std::move(next->weaker);
}

std::shared_ptr<const glob::IgnoreList> ignore_list_of_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  glob::IgnoreList::Builder builder({.with_parents = false});
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    (void)builder.add_line(line);  // a line that does not read adds nothing, like git
  }
  auto list = std::move(builder).build();
  if (!list) return nullptr;
  return std::make_shared<const glob::IgnoreList>(std::move(*list));
}

bool IgnoreStack::is_ignored(std::string_view path, bool is_dir) const {
  Verdict verdict = chain_verdict(ignore_files_.get(), path, is_dir);
  if (verdict == Verdict::None && in_repository_) verdict = chain_verdict(git_files_.get(), path, is_dir);
  return verdict == Verdict::Matched;
}

IgnoreStack IgnoreStack::below(std::string_view relative, std::string_view prefix, const FolderFiles& files,
                               const std::shared_ptr<const glob::IgnoreList>& global) const {
  IgnoreStack stack = *this;
  if (files.ignore_text) {
    stack.ignore_files_ = layer_on(stack.ignore_files_, ignore_list_of_text(*files.ignore_text), relative, prefix);
  }
  if (files.repository) {
    // a new repository: the git files of the folders above it no longer apply
    stack.in_repository_ = true;
    stack.git_files_ = layer_on(nullptr, global, relative, prefix);
    if (files.exclude_text) {
      stack.git_files_ = layer_on(stack.git_files_, ignore_list_of_text(*files.exclude_text), relative, prefix);
    }
  }
  if (stack.in_repository_ && files.gitignore_text) {
    stack.git_files_ = layer_on(stack.git_files_, ignore_list_of_text(*files.gitignore_text), relative, prefix);
  }
  return stack;
}

}  // namespace platform::walk
