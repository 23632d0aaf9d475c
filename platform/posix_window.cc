#include "platform/posix_window.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// The windows mapped at once, as the handler sees them.  A file beyond
// these is read instead of mapped.
struct GuardedWindow {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> start{0};
  std::atomic<size_t> length{0};
  std::atomic<bool> lost{false};
};
constexpr int kGuardedWindows = 32;
GuardedWindow guarded[kGuardedWindows];
struct sigaction previous_bus_action;

// As if this handler had not been there.
void pass_on(int signal, siginfo_t* info, void* context) {
  if ((previous_bus_action.sa_flags & SA_SIGINFO) && previous_bus_action.sa_sigaction) {
    previous_bus_action.sa_sigaction(signal, info, context);
    return;
  }
  if (!(previous_bus_action.sa_flags & SA_SIGINFO) && previous_bus_action.sa_handler != SIG_DFL &&
      previous_bus_action.sa_handler != SIG_IGN) {
    previous_bus_action.sa_handler(signal);
    return;
  }
  // The default action: a fault happens again on return and ends the
  // program; a signal that was sent is sent again, to the same end.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal, &default_action, nullptr);
  if (info->si_code <= 0) ::raise(signal);
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedWindow& window : guarded) {
    const uintptr_t start = window.start.load(std::memory_order_acquire);
    const size_t length = window.length.load(std::memory_order_acquire);
    if (start == 0 || address < start || address - start >= length) continue;
    // Zero pages over the whole window; the access that faulted is made
    // again on return and reads a zero.
    void* zeros = ::mmap(reinterpret_cast<void*>(start), length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                         -1, 0);
    if (zeros == MAP_FAILED) break;
    window.lost.store(true, std::memory_order_release);
    return;
  }
  pass_on(signal, info, context);
}

bool install_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGBUS, &action, &previous_bus_action) == 0;
}

int claim_slot() {
  for (int i = 0; i < kGuardedWindows; ++i) {
    if (!guarded[i].taken.exchange(true, std::memory_order_acq_rel)) return i;
  }
  return -1;
}

size_t page_rounded(size_t n) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace

bool MappedWindow::map(int fd, int64_t offset, size_t length, const uint8_t*& data, size_t& mapped) {
  unmap();
  data = nullptr;
  mapped = 0;
  // Once, when the first window is mapped; no window without the handler.
  static const bool handled = install_handler();
  if (!handled) return false;
  // Only what the file holds now is mapped; what it loses later is the
  // handler's business.
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (offset >= st.st_size) return true;
  const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), st.st_size - offset));
  const int slot = claim_slot();
  if (slot < 0) return false;
  void* address = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) {
    guarded[slot].taken.store(false, std::memory_order_release);
    return false;
  }
  GuardedWindow& window = guarded[slot];
  window.lost.store(false, std::memory_order_relaxed);
  window.length.store(page_rounded(n), std::memory_order_relaxed);
  window.start.store(reinterpret_cast<uintptr_t>(address), std::memory_order_release);
  address_ = address;
  length_ = n;
  slot_ = slot;
  data = static_cast<const uint8_t*>(address);
  mapped = n;
  return true;
}

void MappedWindow::unmap() {
  if (!address_) return;
  // The handler stops looking at the window before it goes.
  guarded[slot_].start.store(0, std::memory_order_release);
  ::munmap(address_, length_);
  guarded[slot_].taken.store(false, std::memory_order_release);
  address_ = nullptr;
  length_ = 0;
  slot_ = -1;
}

bool MappedWindow::intact() const {
  return slot_ < 0 || !guarded[slot_].lost.load(std::memory_order_acquire);
}

}  // namespace platform
