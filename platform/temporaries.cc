#include "platform/temporaries.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

// A program has one temporary at a time, the installer a copy and a
// backup's; the rest are spare.  A slot is filled before it is marked used,
// and the mark goes before what it points to does, so that a handler never
// reads half a name or a freed one.
constexpr int kSlots = 4;
struct Slot {
  volatile int used;  // one store: the handler sees it before or after
  const TemporaryHost* host;
  intptr_t directory;
  char* name;
  const char* leaf;
};
Slot g_slots[kSlots];

// Keeps the compiler from moving the stores of a slot across its mark.
inline void fence() { __atomic_signal_fence(__ATOMIC_SEQ_CST); }

bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

const char* leaf_of(const char* path) {
  const char* leaf = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') leaf = p + 1;
  }
  return leaf;
}

}  // namespace

bool hold_temporary(const TemporaryHost& host, intptr_t directory, const std::string& name) {
  for (Slot& slot : g_slots) {
    if (slot.used) continue;
    slot.name = new (std::nothrow) char[name.size() + 1];
    if (!slot.name) return false;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.leaf = leaf_of(slot.name);
    slot.host = &host;
    slot.directory = directory;
    fence();
    slot.used = 1;
    return true;
  }
  return false;
}

void forget_temporary(const std::string& path) {
  const char* leaf = leaf_of(path.c_str());
  for (Slot& slot : g_slots) {
    if (!slot.used || !same(slot.leaf, leaf)) continue;
    slot.used = 0;
    fence();
    if (slot.host->let_go) slot.host->let_go(slot.directory);
    delete[] slot.name;
    slot.name = nullptr;
  }
}

bool holds_temporary(const std::string& path) {
  const char* leaf = leaf_of(path.c_str());
  for (const Slot& slot : g_slots) {
    if (slot.used && same(slot.leaf, leaf)) return true;
  }
  return false;
}

void remove_temporaries() {
  for (Slot& slot : g_slots) {
    if (slot.used) slot.host->remove(slot.directory, slot.name);
  }
}

}  // namespace platform
