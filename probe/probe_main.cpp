// The probe kernel's report: one line on the console with what the loader
// handed over, then back to the entry code, which halts.
//
// The line (hex digits lower case, line feed only):
// probe: a0=XXXXXXXX a1=XXXXXXXX a2=XXXXXXXX a3=XXXXXXXX sp=XXXXXXXX ra=XXXXXXXX
//   status=XXXXXXXX cause=XXXXXXXX compare=XXXXXXXX watchlo=XXXXXXXX
//   watchhi=XXXXXXXX size=XXXXXXXX checksum=ok
// (one line, fields separated by one blank; checksum=bad when the image does
// not match the checksum recorded when it was sealed).
#include <cstdint>

#include "probe/checksum.h"
#include "probe/probe_layout.h"
#include "probe/probe_uart.h"

namespace {

// What the entry code recorded, in its order.
struct HandOff {
  std::uint32_t a0, a1, a2, a3, sp, ra, status, cause, compare, watchlo, watchhi;
};

std::uint32_t header_word(std::uint32_t offset) {
  return *reinterpret_cast<const volatile std::uint32_t*>(PROBE_LOAD_ADDRESS + offset);
}

bool checksum_matches() {
  const std::uint32_t size = header_word(PROBE_IMAGE_SIZE_OFFSET);
  if (size < header_word(PROBE_CODE_SIZE_OFFSET) || size > PROBE_MAX_IMAGE_SIZE) return false;
  const std::uint32_t* words = reinterpret_cast<const std::uint32_t*>(PROBE_LOAD_ADDRESS);
  std::uint32_t sum = probe::checksum_basis;
  const std::uint32_t whole = size / 4;
  for (std::uint32_t i = 0; i < whole; ++i)
    sum = probe::checksum_step(sum, i == PROBE_CHECKSUM_OFFSET / 4 ? 0 : words[i]);
  if (size % 4) {
    const unsigned char* tail = reinterpret_cast<const unsigned char*>(PROBE_LOAD_ADDRESS) + whole * 4;
    std::uint32_t word = 0;
    for (std::uint32_t k = 0; k < size % 4; ++k) word |= std::uint32_t(tail[k]) << (8 * k);
    sum = probe::checksum_step(sum, word);
  }
  return sum == header_word(PROBE_CHECKSUM_OFFSET);
}

class Line {
 public:
  void text(const char* s) {
    while (*s) text_[length_++] = *s++;
  }
  void field(const char* name, std::uint32_t value) {
    text(name);
    for (int shift = 28; shift >= 0; shift -= 4) text_[length_++] = "0123456789abcdef"[(value >> shift) & 15];
  }
  void send() const { probe_put(text_, length_); }

 private:
  char text_[256];
  unsigned length_ = 0;
};

}  // namespace

extern "C" void probe_main(const HandOff* h) {
  const bool ok = checksum_matches();
  Line line;
  line.field("probe: a0=", h->a0);
  line.field(" a1=", h->a1);
  line.field(" a2=", h->a2);
  line.field(" a3=", h->a3);
  line.field(" sp=", h->sp);
  line.field(" ra=", h->ra);
  line.field(" status=", h->status);
  line.field(" cause=", h->cause);
  line.field(" compare=", h->compare);
  line.field(" watchlo=", h->watchlo);
  line.field(" watchhi=", h->watchhi);
  line.field(" size=", header_word(PROBE_IMAGE_SIZE_OFFSET));
  line.text(ok ? " checksum=ok\n" : " checksum=bad\n");
  line.send();
}
