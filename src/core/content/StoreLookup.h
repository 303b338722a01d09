#pragma once
// The store's look-up rules, in their order: direct text, direct binary,
// normalized ("/" → "\") text then binary, partial match among text names
// (case-sensitive). The empty name finds nothing (every name would contain
// it). While the store is being filled, each answer is the one the filled
// store gives.
#include "content/StoreCollection.h"

#include <string_view>

namespace brn {

class StoreFiller;

class StoreLookup {
public:
  StoreLookup(const StoreContents& contents, const StoreFiller& filler) : contents_(contents), filler_(filler) {}

  // While filling, an entry found damaged throws std::runtime_error.
  StoreHit find(std::string_view name) const;
  // True when the binary collection holds the name or its "/"-to-"\" form
  // (of the filled store).
  bool isBinaryName(std::string_view name) const;

private:
  // The four steps on the collections as they are; `copy` gives the hit its
  // own copy of the entry.
  StoreHit findStored(std::string_view name, bool copy) const;

  const StoreContents& contents_;
  const StoreFiller& filler_;
};

} // namespace brn
