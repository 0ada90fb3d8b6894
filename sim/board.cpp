// The board's engine: Unicorn set up as the MT7621 the loader runs on, and the
// hooks that watch it. Hooks stay few and narrow, because each one costs on
// every block: a block hook (instruction count, fetch coherence, halt loop,
// stack), a write hook (cache model only), single-address code hooks on the
// kernel entry and on every cache or sync instruction found in code, and the
// fault hooks. Instructions are counted from block sizes.
#include "sim/board.h"

#include <sys/mman.h>

#include <unicorn/unicorn.h>

#include <cstring>
#include <set>
#include <stdexcept>

#include "sim/cache_model.h"
#include "sim/elf32.h"
#include "sim/function_counts.h"
#include "sim/mips_insn.h"
#include "sim/uart.h"
#include "sim/violations.h"

namespace sim {

namespace {

constexpr uint32_t cached_window = 0x80000000;
constexpr uint32_t uncached_window = 0xA0000000;
constexpr uint32_t window_size = 0x20000000;
constexpr uint32_t device_page = 0x1E000000;  // physical; the UART lies at +0xC00
constexpr uint32_t device_page_size = 0x1000;
constexpr uint32_t uart_offset = 0xC00;
constexpr uint32_t boot_rom = 0x1FC00000;  // physical; the firmware's code runs at 0xBFC00000
// Not a multiple of four, so no block can start there and the value cannot be mistaken for a real
// address.
constexpr uint32_t no_block = 0xFFFFFFFF;

// What the boot firmware leaves in the CP0 registers that the host cannot
// write, so that a loader which does not clear them is seen. Watch enables
// (bits 2..0 of WatchLo) and pending-interrupt bits of Cause stay clear: the
// firmware must not arm a watch or an interrupt.
constexpr uint32_t seed_watchlo = firmware_watchlo;
constexpr uint32_t seed_watchhi = firmware_watchhi;
constexpr uint32_t seed_cause = firmware_cause;

// The numbers are the emulator's own, not the ExcCode field of Cause: a syscall is 17 here but 8
// in Cause.
const char* exception_name(uint32_t intno) {
  switch (intno) {
    case 8: return "interrupt";
    case 12: return "address error on load or fetch";
    case 13: return "address error on store";
    case 15: return "bus error on fetch";
    case 17: return "syscall";
    case 18: return "break";
    case 19: return "coprocessor unusable";
    case 20: return "reserved instruction";
    case 21: return "integer overflow";
    case 22: return "trap";
    case 23: return "floating-point exception";
    case 25: case 26: return "TLB miss on load or fetch";
    case 27: return "TLB miss on store";
    case 28: return "bus error on data";
    default: return "exception";
  }
}

// Each encoder masks its immediate to 16 bits, so a caller may hand ori a full 32-bit constant and
// get its low half. lui needs the high half shifted down first: lui(8, 0x1234) gives 0x3C081234.
uint32_t lui(unsigned rt, uint32_t imm) { return 0x3C000000u | rt << 16 | (imm & 0xFFFF); }
uint32_t ori(unsigned rt, unsigned rs, uint32_t imm) { return 0x34000000u | rs << 21 | rt << 16 | (imm & 0xFFFF); }
uint32_t mtc0(unsigned rt, unsigned rd) { return 0x40800000u | rt << 16 | rd << 11; }
constexpr uint32_t ehb = 0x000000C0;

// The range is tested before the shift, which would lose the high bits of a huge count. 64 gives
// 0x04000000. It runs in Impl's initialiser list, so a bad size throws before any memory is
// mapped.
uint32_t ram_size(uint32_t mib) {
  if (mib == 0 || mib > max_ram_mib)
    throw std::runtime_error("RAM size must be 1 to " + std::to_string(max_ram_mib) + " MiB");
  return mib << 20;
}

// For set-up code only. Hooks report through finish() instead, because an exception must not
// unwind through the emulator's C frames.
void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
}

}  // namespace

// Gives each register its own recognisable value, so one the loader forgot to set can be named
// from a dump. Register 29 (sp) holds 0x5EED1D1D, which on_block uses to tell that no stack has
// been set up yet.
uint32_t firmware_seed(unsigned reg) { return 0x5EED0000u | (reg & 31) << 8 | (reg & 31); }

const char* register_name(unsigned reg) {
  static const char* const names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3",
                                        "t0",   "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                                        "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                                        "t8",   "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
  return reg < 32 ? names[reg] : "?";
}

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::kernel: return "kernel";
    case Outcome::halt: return "halt";
    case Outcome::fault: return "fault";
    case Outcome::budget: return "budget";
  }
  return "?";
}

// State of one board and its single run. The hooks are static functions that receive this object's
// address as their user pointer, so it must stay where it is; Board therefore holds it through a
// unique_ptr, and moving a Board moves just that pointer.
struct Board::Impl {
  // Declaration order matters here: ram_bytes is computed from cfg, uart is handed violations and
  // cache is handed ram_bytes, so each must be initialised before its user.
  BoardConfig cfg;
  uint32_t ram_bytes;
  uint8_t* ram = nullptr;
  uc_engine* uc = nullptr;
  Violations violations;
  Uart uart;
  CacheModel cache;
  std::optional<FunctionCounts> functions;

  bool loaded = false, ran = false;
  uint32_t entry = 0;
  uint32_t image_place = 0, image_size = 0;  // where load_elf put the segment

  // Run state.
  uint64_t instructions = 0;
  // The block most recently begun. Fault messages name it, halt detection compares against it, and
  // its size lets on_kernel_entry take back a count.
  uint32_t last_block = no_block, last_block_size = 0;
  bool at_link_base = false;
  bool in_link = false;    // the last block ran at the link base
  bool sample_sp = false;  // and may have changed sp
  uint32_t min_sp = 0xFFFFFFFF;
  // Filled at the first arrival at the kernel; having a value also serves as the flag that the
  // kernel has been entered.
  std::optional<Registers> kernel_regs;
  std::vector<CacheEvent> trace;
  std::set<uint32_t> sites;  // physical addresses of hooked cache/sync instructions
  std::set<uint32_t> unmodelled_ops;
  std::string access_fault;  // what the unmapped-access hook saw
  bool fetch_fault = false;
  uint32_t fetch_address = 0;

  // Set once by finish(); the first reason to stop is the one reported.
  bool stopped = false;
  Outcome outcome = Outcome::fault;
  uint32_t stop_pc = 0;
  std::string detail;
  // Marks a stop that is not an end: emulate() resumes at restart_pc, and hooks that still fire
  // before the engine halts ignore the call.
  bool restart = false;
  uint32_t restart_pc = 0;

  explicit Impl(BoardConfig c)
      : cfg(std::move(c)),
        ram_bytes(ram_size(cfg.ram_mib)),
        uart(cfg.uart_busy_reads, cfg.uart_input_after_reads, violations),
        cache(ram_bytes) {}

  ~Impl() {
    // The engine was given a raw pointer to ram, so it must be closed before the mapping goes. The
    // null tests cover an open() that threw halfway.
    if (uc) uc_close(uc);
    if (ram) munmap(ram, ram_bytes);
  }

  // RAM physical address of a kernel-window address, or false.
  bool ram_phys(uint32_t va, uint32_t& phys) const {
    // The unsigned subtraction checks both ends of a window at once, as a lower address wraps to a
    // huge value. 0xA0000100 minus 0x80000000 is 0x20000100, too large for the cached window, so
    // the second test takes it and phys becomes 0x100.
    if (va - cached_window < window_size)
      phys = va - cached_window;
    else if (va - uncached_window < window_size)
      phys = va - uncached_window;
    else
      return false;
    return phys < ram_bytes;
  }

  // Reads guest memory in host byte order, which agrees with the little-endian guest on a
  // little-endian host. The caller must ensure that phys + 4 stays within RAM.
  uint32_t word(uint32_t phys) const {
    uint32_t w;
    std::memcpy(&w, ram + phys, 4);
    return w;
  }

  uint32_t reg(int id) const {
    uint32_t v = 0;
    uc_reg_read(uc, id, &v);
    return v;
  }

  // The caller supplies pc because the engine's own is not always the wanted one: when run()
  // records the firmware's hand-over, the engine has not yet been pointed at the entry.
  Registers registers(uint32_t pc) const {
    Registers r;
    for (unsigned i = 0; i < 32; ++i) r.gpr[i] = reg(UC_MIPS_REG_0 + int(i));
    r.status = reg(UC_MIPS_REG_CP0_STATUS);
    r.pc = pc;
    return r;
  }

  void finish(Outcome o, uint32_t pc, std::string why) {
    // A stop request does not silence hooks at once, so a later one may call again; it must not
    // replace the first outcome.
    if (stopped) return;
    stopped = true;
    outcome = o;
    stop_pc = pc;
    detail = std::move(why);
    uc_emu_stop(uc);
  }

  // --- code found in RAM -------------------------------------------------

  // Hooks every cache and sync instruction of one line, through both windows,
  // and notes whether the line may change sp.
  bool scan_line(uint32_t line_phys) {
    bool added = false;
    // Cleared before the scan, since the loop below sets sp_write again if the line's present
    // words call for it. Code rewritten since the last scan thus gets a fresh answer.
    cache.clear(line_phys, CacheModel::unscanned | CacheModel::sp_write);
    for (uint32_t p = line_phys; p < line_phys + CacheModel::line_size; p += 4) {
      const uint32_t w = word(p);
      if (insn::may_write_sp(w)) cache.set(line_phys, CacheModel::sp_write);
      // The set keeps a rescanned line from getting a second hook on the same address, which would
      // record each operation twice. Addresses stay in the set even if the instruction is later
      // overwritten; on_site copes by decoding the word again.
      if (!(insn::is_cache(w) || insn::is_sync(w)) || !sites.insert(p).second) continue;
      for (uint32_t window : {cached_window, uncached_window}) {
        uc_hook h;
        // Runs inside a hook: report, never throw through the emulator.
        if (uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&on_site), this, uint64_t(window + p),
                        uint64_t(window + p)) != UC_ERR_OK)
          finish(Outcome::fault, window + p, "the board cannot watch the cache instruction at " + hex32(window + p));
      }
      added = true;
    }
    return added;
  }

  // Slow path of the block hook: a line of the block is unscanned, dirty or
  // stale. Returns true when the block must be translated again.
  bool examine_block(uint32_t va, uint32_t phys, uint32_t size, uint8_t flags) {
    const uint32_t first = phys & ~(CacheModel::line_size - 1);
    const uint32_t end = phys + size;
    if (flags & CacheModel::unscanned) {
      bool added = false;
      for (uint32_t l = first; l < end; l += CacheModel::line_size)
        if (cache.line(l) & CacheModel::unscanned) added |= scan_line(l);
      if (added) {
        // Hooks reach only blocks translated after them: drop the translations
        // of these lines and run the block again.
        const uint32_t va_first = va - (phys - first);
        // Covers whole lines in the window the block runs through: a span of 0x24 bytes is rounded
        // up to 0x40.
        uc_ctl_remove_cache(uc, uint64_t(va_first), uint64_t(va_first + (end - first + 31) / 32 * 32));
        // on_block returns before counting when this function says true, so the block is counted
        // once, on its second pass. That pass finds the lines already scanned and does not restart
        // again for them.
        restart = true;
        restart_pc = va;
        uc_emu_stop(uc);
        return true;
      }
    }
    if (!cfg.cache_model) return false;
    const bool cached = va - cached_window < window_size;
    // An uncached fetch bypasses the instruction cache, so a stale line there does no harm, but
    // data still held in the data cache is missed either way. As only the watched bits are cleared
    // below, a stale mark survives for a later cached fetch.
    const uint8_t watched = cached ? (CacheModel::dirty | CacheModel::stale) : CacheModel::dirty;
    for (uint32_t l = first; l < end; l += CacheModel::line_size) {
      const uint8_t f = cache.line(l) & watched;
      if (!f) continue;
      // Carries the line's address back into the block's window, with wrap-around for lines after
      // the start: va 0x80001034, phys 0x1034 and l 0x1040 give 0x80001040.
      const uint32_t line_va = va - (phys - l);
      std::string state;
      if (f & CacheModel::dirty) state = "dirty in the data cache (not written back)";
      if (f & CacheModel::stale)
        state += std::string(state.empty() ? "" : " and ") + "stale in the instruction cache (not invalidated)";
      // The first line may begin before the block does; max() then names the block's start, where
      // fetching really begins.
      violations.add("coherence: fetch at " + hex32(std::max(va, line_va)) + " from line " + hex32(line_va) +
                     ", which is " + state);
      cache.clear(l, f);  // one report per line and per write
    }
    return false;
  }

  // True for a block that ends in an unconditional jump to its own start. Eight bytes is the
  // least, a branch and its delay slot, in which case branch equals va. A longer body counts too,
  // since nothing in the block can leave the loop.
  bool is_halt_loop(uint32_t va, uint32_t size) const {
    uint32_t phys;
    if (size < 8 || !ram_phys(va, phys) || phys + size > ram_bytes) return false;
    uint32_t target;
    const uint32_t branch = va + size - 8;  // the last instruction is its delay slot
    return insn::unconditional_target(word(phys + size - 8), branch, target) && target == va;
  }

  void halt(uint32_t va) {
    // Checked before finish(), so that output still in the transmitter is recorded as a violation
    // whichever outcome follows.
    uart.check_drained("halt loop reached");
    // Both parts are needed: the address range alone would also match a loader halting in low RAM
    // before it had entered the kernel.
    const bool in_kernel = kernel_regs && va >= cfg.kernel_address && va < cfg.link_base;
    if (in_kernel)
      finish(Outcome::kernel, va, "the kernel's halt loop at " + hex32(va) + " (its normal end)");
    else
      finish(Outcome::halt, va, "halt loop at " + hex32(va));
  }

  // --- hooks -------------------------------------------------------------

  static void on_block(uc_engine*, uint64_t address, uint32_t size, void* user) {
    auto* b = static_cast<Impl*>(user);
    if (b->stopped || b->restart) return;
    const uint32_t va = uint32_t(address);
    uint32_t phys;
    uint8_t f = 0;
    if (size && b->ram_phys(va, phys) && phys + size <= b->ram_bytes) {
      f = b->cache.span(phys, size);
      // sp_write alone needs no work, so a block whose lines are scanned and coherent skips the
      // slow path.
      if (f & ~CacheModel::sp_write) {
        if (b->examine_block(va, phys, size, f)) return;
        f = b->cache.span(phys, size);  // as the scan left it
      }
    }
    // An endless loop is recognised when its block starts twice in a row. The first pass has been
    // counted, the second is not.
    if (va == b->last_block && b->is_halt_loop(va, size)) {
      b->halt(va);
      return;
    }
    b->last_block = va;
    b->last_block_size = size;
    const uint32_t n = size / 4;
    // Tested before adding, so the count stays within the budget: with a budget of 100 and 96
    // counted, a block of 5 ends the run at 96.
    if (b->instructions + n > b->cfg.budget) {
      b->finish(Outcome::budget, va, "instruction budget of " + std::to_string(b->cfg.budget) + " used up");
      return;
    }
    b->instructions += n;
    // sp as the previous block left it, on entering the link base and after
    // each block there that may have changed it: reading a register costs as
    // much as running a short block.
    const bool in_link = va >= b->cfg.link_base && va < uncached_window;
    // The hook runs before the block's own instructions, so what one block did to sp is seen when
    // the next begins, even if that one lies outside the link base.
    if (b->sample_sp || (in_link && !b->in_link)) {
      const uint32_t sp = b->reg(UC_MIPS_REG_SP);
      // The firmware's leftover sp, 0x5EED1D1D, is lower than any kernel-window address and would
      // otherwise win as the minimum.
      if (sp < b->min_sp && sp != firmware_seed(29)) b->min_sp = sp;
    }
    b->in_link = in_link;
    b->sample_sp = in_link && (f & CacheModel::sp_write);
    // Latches for the rest of the run. It is set before the count below, so the first block at the
    // link base is already counted under its own address.
    b->at_link_base |= in_link;
    if (b->functions) b->functions->add(b->symbol_address(va), n);
  }

  // Until execution reaches the link base, the start-up runs from wherever
  // the boot firmware placed the image; a block there that the symbols know
  // only at the link base is counted at its link address.
  uint32_t symbol_address(uint32_t va) const {
    // Without load_elf, image_size is 0 and the second test returns va for any address. With the
    // image at 0x80100000 and a link base of 0x82000000, a block at 0x80100040 is counted as
    // 0x82000040 if the symbols cover that. Needs functions to be engaged, which on_block checks.
    if (at_link_base || va - image_place >= image_size || functions->covers(va)) return va;
    const uint32_t linked = va - image_place + cfg.link_base;
    return functions->covers(linked) ? linked : va;
  }

  static void on_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    auto* b = static_cast<Impl*>(user);
    const uint32_t va = uint32_t(address);
    // The window decides what the model is told, because a cached store may stay in the data cache
    // while an uncached one goes to memory. Uncached device stores are left to on_device_store.
    if (va - cached_window < window_size) {
      const uint32_t phys = va - cached_window;
      if (phys < b->ram_bytes)
        b->cache.cached_store(phys, unsigned(size));
      else if (phys - device_page < device_page_size)
        b->violations.add("device store to " + hex32(va) + " through the cached window, in block at " +
                          hex32(b->last_block));
    } else if (va - uncached_window < window_size) {
      const uint32_t phys = va - uncached_window;
      if (phys < b->ram_bytes) b->cache.uncached_store(phys, unsigned(size));
    } else if (va < b->ram_bytes) {
      b->cache.uncached_store(va, unsigned(size));  // the user segment, mapped 1:1 while ERL is set
    }
  }

  // Registered for the cached alias of the device page alone, so each call is a violation and
  // needs no address test. The load still goes ahead and the run continues.
  static void on_cached_device_load(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
    auto* b = static_cast<Impl*>(user);
    b->violations.add("device load from " + hex32(uint32_t(address)) + " through the cached window, in block at " +
                      hex32(b->last_block));
  }

  static void on_site(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto* b = static_cast<Impl*>(user);
    if (b->stopped || b->restart) return;
    const uint32_t va = uint32_t(address);
    uint32_t phys;
    if (!b->ram_phys(va, phys)) return;
    const uint32_t w = b->word(phys);  // the code may have changed since it was hooked
    if (insn::is_sync(w)) {
      b->trace.push_back({CacheEvent::sync, insn::sync_stype(w), 0, va});
      return;
    }
    if (!insn::is_cache(w)) return;
    // Reads the base register before the instruction executes; the offset is added modulo 2^32, so
    // base 0x80001020 with offset -32 gives 0x80001000.
    const uint32_t ea = b->reg(UC_MIPS_REG_0 + int(insn::cache_base(w))) + uint32_t(insn::cache_offset(w));
    const uint32_t op = insn::cache_op(w);
    // Recorded before the tests below, so the trace is complete even without the cache model or
    // for an address outside RAM.
    b->trace.push_back({CacheEvent::cache, op, ea, va});
    if (!b->cfg.cache_model) return;
    uint32_t line;
    if (!b->ram_phys(ea, line)) return;  // a hit operation outside RAM finds nothing
    // The low two bits of op pick the cache and the upper three the action. 0x15 is 101 01, hit
    // writeback-invalidate on the data cache; 0x10 is 100 00, hit invalidate on the instruction
    // cache.
    if (op == 0x15)
      b->cache.writeback_invalidate_data(line);
    else if (op == 0x10)
      b->cache.invalidate_instruction(line);
    else if (b->unmodelled_ops.insert(op).second)
      b->violations.add("cache op " + hex32(op) + " at " + hex32(va) +
                        " is not modelled by the board: its effect on coherence is unknown");
  }

  static void on_kernel_entry(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto* b = static_cast<Impl*>(user);
    // The start-up code may itself have been placed over the kernel's address, so an arrival
    // counts only after execution has reached the link base, and only the first time.
    if (b->stopped || b->restart || !b->at_link_base || b->kernel_regs) return;
    const uint32_t va = uint32_t(address);
    b->kernel_regs = b->registers(va);
    b->uart.check_drained("kernel entered");
    b->check_expected_kernel();
    if (b->cfg.cache_model) b->check_kernel_region();
    if (b->cfg.stop_at_kernel) {
      if (b->last_block == va) {  // its block was counted but does not run
        b->instructions -= b->last_block_size / 4;
        // Adds a negative number modulo 2^64: a block of 32 bytes takes 8 off. va is the key
        // on_block used, because symbol_address returns its argument once the link base has been
        // reached.
        if (b->functions) b->functions->add(va, uint64_t(0) - b->last_block_size / 4);
      }
      b->finish(Outcome::kernel, va, "stopped at kernel entry");
    }
  }

  // Where a fault lies: the block that ran last, or the entry when the very
  // first instruction faults before any block has run (a misaligned entry).
  uint32_t fault_pc() const { return last_block == no_block ? entry : last_block; }
  std::string fault_place() const {
    return last_block == no_block ? "at the entry " + hex32(entry) : "in block at " + hex32(last_block);
  }

  // Any CPU exception ends the run as a fault; no handler in the image gets to execute.
  static void on_interrupt(uc_engine*, uint32_t intno, void* user) {
    auto* b = static_cast<Impl*>(user);
    b->finish(Outcome::fault, b->fault_pc(),
              "CPU exception " + std::to_string(intno) + " (" + exception_name(intno) + ") " + b->fault_place());
  }

  static bool on_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
    auto* b = static_cast<Impl*>(user);
    const char* what = type == UC_MEM_READ_UNMAPPED    ? "load from"
                       : type == UC_MEM_WRITE_UNMAPPED ? "store to"
                       : type == UC_MEM_FETCH_UNMAPPED ? "fetch from"
                       : type == UC_MEM_WRITE_PROT     ? "store to read-only"
                                                       : "access to protected";
    // For a bad jump the useful place is the target, not the block that jumped, so emulate()
    // reports fetch_address as the pc in that case.
    b->fetch_fault = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    b->fetch_address = uint32_t(address);
    b->access_fault = std::string(what) + " " + hex32(uint32_t(address)) + " (" + std::to_string(size) +
                      " bytes): outside RAM and the devices";
    // Declines to repair the access, which makes uc_emu_start return an error. emulate() then
    // builds the fault from the text saved here.
    return false;
  }

  static uint64_t on_device_load(uc_engine*, uint64_t offset, unsigned size, void* user) {
    auto* b = static_cast<Impl*>(user);
    // offset counts from the start of the device page. An offset below 0xC00 wraps to a huge value
    // and fails the test along with those past the registers; 0xC14 becomes register offset 0x14.
    if (offset - uart_offset < Uart::register_block)
      return b->uart.load(uint32_t(offset - uart_offset), size, b->last_block);
    b->finish(Outcome::fault, b->last_block,
              "load from " + hex32(uncached_window + device_page + uint32_t(offset)) +
                  ": no device there (the UART lies at 0xbe000c00), in block at " + hex32(b->last_block));
    // finish() has already ended the run, but the engine still needs some value for the load.
    return 0;
  }

  static void on_device_store(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    auto* b = static_cast<Impl*>(user);
    if (offset - uart_offset < Uart::register_block) {
      b->uart.store(uint32_t(offset - uart_offset), size, uint32_t(value), b->last_block);
      return;
    }
    b->finish(Outcome::fault, b->last_block,
              "store to " + hex32(uncached_window + device_page + uint32_t(offset)) +
                  ": no device there (the UART lies at 0xbe000c00), in block at " + hex32(b->last_block));
  }

  // --- checks at kernel entry ---------------------------------------------

  void check_expected_kernel() {
    if (!cfg.expect_kernel) return;
    const auto& want = *cfg.expect_kernel;
    uint32_t phys;
    // ram_phys guarantees phys < ram_bytes, so the subtraction cannot wrap, whereas adding the
    // size to phys might.
    if (!ram_phys(cfg.kernel_address, phys) || want.size() > ram_bytes - phys) {
      violations.add("kernel entry: the expected kernel does not fit in RAM");
      return;
    }
    // Emulated stores reach this memory at once, whatever the cache model says. This comparison
    // therefore judges the bytes alone, and check_kernel_region judges whether real caches would
    // show them.
    const uint8_t* have = ram + phys;
    for (size_t i = 0; i < want.size(); ++i)
      if (have[i] != want[i]) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "kernel entry: kernel region differs from the expected kernel at offset 0x%zx (%s): "
                      "0x%02x, expected 0x%02x",
                      i, hex32(cfg.kernel_address + uint32_t(i)).c_str(), have[i], want[i]);
        violations.add(text);
        return;
      }
  }

  // The kernel does no cache maintenance of its own: every line the loader
  // wrote below the link base must be coherent when the kernel starts.
  void check_kernel_region() {
    uint32_t begin;
    if (!ram_phys(cfg.kernel_address, begin)) return;
    // Without an expected kernel the region runs up to the link base, turned into a physical
    // address: kernel 0x80001000 at physical 0x1000 and link base 0x82000000 give 0x02000000.
    uint32_t end = cfg.expect_kernel ? begin + uint32_t(cfg.expect_kernel->size())
                                     : cfg.link_base - (cfg.kernel_address - begin);
    end = std::min(end, ram_bytes);
    uint32_t count = 0, first = 0, last = 0;
    uint8_t seen = 0;
    // Rounds down so that a line the kernel's first bytes share with earlier data is checked as
    // well.
    for (uint32_t l = begin & ~31u; l < end; l += 32) {
      const uint8_t f = cache.line(l) & (CacheModel::dirty | CacheModel::stale);
      if (!f) continue;
      if (!count) first = l;
      last = l;
      seen |= f;
      ++count;
    }
    if (!count) return;
    const uint32_t to_va = cfg.kernel_address - begin;
    std::string state = seen & CacheModel::dirty ? "dirty in the data cache" : "";
    // The flags are gathered over many lines, of which each may have just one of them, hence "or"
    // here where examine_block says "and" of a single line.
    if (seen & CacheModel::stale) state += std::string(state.empty() ? "" : " or ") + "stale in the instruction cache";
    violations.add("kernel entry: " + std::to_string(count) + " line(s) of the kernel region are " + state +
                   " (first " + hex32(first + to_va) + ", last " + hex32(last + to_va) + ")");
  }

  // --- set-up and run -------------------------------------------------------

  void open() {
    // The pages arrive zero-filled and take up host memory only when touched, so a large board
    // costs little until its RAM is used.
    void* p = mmap(nullptr, ram_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot allocate the board's RAM");
    ram = static_cast<uint8_t*>(p);
    check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc), "open");
    // A MIPS32r2 core without an FPU, like the 1004Kc.
    check(uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_24KEC), "select the CPU model");
    // Comes after the CPU model is chosen, because Unicorn refuses to change the model once the
    // engine is initialised. The buffer is shared, not copied, so this class reads and writes
    // guest RAM directly through ram.
    check(uc_mem_map_ptr(uc, 0, ram_bytes, UC_PROT_ALL, ram), "map RAM");
    check(uc_mmio_map(uc, device_page, device_page_size, &on_device_load, this, &on_device_store, this),
          "map the UART");
  }

  // The boot firmware's last act before the jump: leave its own values in the
  // CP0 registers the loader must clear. Runs from the boot ROM, which is
  // gone again when the image runs.
  void run_firmware() {
    // Builds each constant in register 8 and moves it to CP0 register 18 (WatchLo), 19 (WatchHi)
    // or 13 (Cause). The closing ehb makes the writes take effect before anything later depends on
    // them. enter_image overwrites register 8 afterwards.
    const uint32_t code[] = {lui(8, seed_watchlo >> 16), ori(8, 8, seed_watchlo), mtc0(8, 18),
                             lui(8, seed_watchhi >> 16), ori(8, 8, seed_watchhi), mtc0(8, 19),
                             lui(8, seed_cause >> 16),   ori(8, 8, seed_cause),   mtc0(8, 13),
                             ehb};
    check(uc_mem_map(uc, boot_rom, 0x1000, UC_PROT_READ | UC_PROT_EXEC), "map the boot ROM");
    check(uc_mem_write(uc, boot_rom, code, sizeof code), "write the boot ROM");
    // ERL (bit 2) keeps the CPU in kernel mode, which both mtc0 and a fetch from the uncached
    // window require.
    const uint32_t rom_status = 0x00400004;
    uc_reg_write(uc, UC_MIPS_REG_CP0_STATUS, &rom_status);
    // 0xA0000000 + 0x1FC00000 is 0xBFC00000. The run ends on reaching the address just past the
    // ten words.
    const uint64_t start = uncached_window + boot_rom;
    check(uc_emu_start(uc, start, start + sizeof code, 0, 0), "run the boot firmware");
    check(uc_mem_unmap(uc, boot_rom, 0x1000), "unmap the boot ROM");
  }

  void enter_image() {
    // Starts at 1 because register 0 is hardwired to zero. Registers 4 to 7, a0 to a3, take the
    // configured arguments and the rest their seeds.
    for (unsigned r = 1; r < 32; ++r) {
      const uint32_t v = r >= 4 && r <= 7 ? cfg.args[r - 4] : firmware_seed(r);
      uc_reg_write(uc, UC_MIPS_REG_0 + int(r), &v);
    }
    uc_reg_write(uc, UC_MIPS_REG_CP0_STATUS, &cfg.status);
  }

  void add_hooks() {
    uc_hook h;
    // A begin above the end, 1 and 0, is Unicorn's way of asking for all addresses. The handles
    // are dropped because the hooks stay until the engine is closed.
    check(uc_hook_add(uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&on_block), this, 1, 0), "block hook");
    if (cfg.cache_model)
      check(uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_write), this, 1, 0),
            "write hook");
    check(uc_hook_add(uc, &h, UC_HOOK_MEM_READ, reinterpret_cast<void*>(&on_cached_device_load), this,
                      uint64_t(cached_window + device_page), uint64_t(cached_window + device_page + device_page_size - 1)),
          "cached device read hook");
    check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&on_kernel_entry), this,
                      uint64_t(cfg.kernel_address), uint64_t(cfg.kernel_address)),
          "kernel entry hook");
    check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&on_unmapped), this, 1, 0),
          "fault hook");
  }

  void emulate() {
    uint32_t pc = entry;
    while (!stopped) {
      restart = false;
      // No aligned instruction lies at the end address, and the zeros mean no time or instruction
      // limit, so the budget in on_block is what bounds a runaway image.
      const uc_err err = uc_emu_start(uc, pc, 0xFFFFFFFFu, 0, 0);
      // Tested first, since a requested stop also returns UC_ERR_OK and would look like a CPU that
      // stopped by itself. If a hook called finish() as well, the loop condition still ends the
      // run.
      if (restart) {
        pc = restart_pc;
        continue;
      }
      if (stopped) break;
      if (err == UC_ERR_OK) {
        finish(Outcome::fault, reg(UC_MIPS_REG_PC),
               "the CPU stopped by itself (a wait instruction?) after block " + hex32(last_block));
      } else if (fetch_fault) {
        finish(Outcome::fault, fetch_address,
               access_fault + (last_block == no_block ? ", at the entry" : ", jumped to from block " + hex32(last_block)));
      } else {
        finish(Outcome::fault, fault_pc(),
               (access_fault.empty() ? std::string(uc_strerror(err)) : access_fault) + ", " + fault_place());
      }
    }
  }
};

Board::Board(BoardConfig cfg) : impl_(std::make_unique<Impl>(std::move(cfg))) {
  impl_->open();
  // cfg has been moved into impl_, so the symbols must be read from there. Without symbols,
  // functions stays empty and no per-function counts are kept.
  if (!impl_->cfg.symbols.empty()) impl_->functions.emplace(impl_->cfg.symbols);
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Board::~Board() = default;
Board::Board(Board&&) noexcept = default;
Board& Board::operator=(Board&&) noexcept = default;

// Copies straight into RAM without passing the write hook, so loading leaves no line marked dirty
// or stale. An address in either window reaches the same bytes.
void Board::write(uint32_t vaddr, const std::vector<uint8_t>& bytes) {
  uint32_t phys;
  if (!impl_->ram_phys(vaddr, phys) || bytes.size() > impl_->ram_bytes - phys)
    throw std::runtime_error("write at " + hex32(vaddr) + ": not RAM in the cached or uncached window");
  std::memcpy(impl_->ram + phys, bytes.data(), bytes.size());
}

// Takes the address unchecked; a bad one shows up as a fault at the entry when the board runs.
void Board::set_entry(uint32_t vaddr) {
  impl_->entry = vaddr;
  impl_->loaded = true;
}

void Board::load_elf(const std::string& path) {
  const Elf32 elf(read_binary_file(path, impl_->ram_bytes));
  auto fail = [&](const std::string& why) { throw std::runtime_error(path + ": " + why); };
  if (elf.type() != 2) fail("not an executable ELF file");
  if (elf.machine() != 8) fail("not a MIPS ELF file (machine " + std::to_string(elf.machine()) + ")");
  const ElfSegment* seg = nullptr;
  for (const auto& s : elf.segments())
    if (s.type == elf_pt_load) {
      if (seg) fail("more than one loadable segment");
      seg = &s;
    }
  if (!seg) fail("no loadable segment");
  if (seg->filesz > seg->memsz) fail("segment larger in the file than in memory");
  // An entry below the segment wraps to a large difference and is refused by the same test; so is
  // any entry if memsz is 0.
  if (elf.entry() - seg->vaddr >= seg->memsz) fail("entry " + hex32(elf.entry()) + " lies outside the segment");
  // load_at moves the image without relinking it. With vaddr 0x82000000, entry 0x82000010 and
  // load_at 0x80100000, execution starts at 0x80100010.
  const uint32_t place = impl_->cfg.load_at.value_or(seg->vaddr);
  uint32_t phys;
  if (!impl_->ram_phys(place, phys) || seg->memsz > impl_->ram_bytes - phys)
    fail("segment at " + hex32(place) + " does not lie in RAM");
  auto bytes = elf.bytes(seg->offset, seg->filesz);
  // The part of the segment that the file does not hold is written as zeros, whatever was in RAM
  // there before.
  bytes.resize(seg->memsz, 0);
  write(place, bytes);
  set_entry(place + (elf.entry() - seg->vaddr));
  impl_->image_place = place;
  impl_->image_size = seg->memsz;
}

Report Board::run() {
  Impl& b = *impl_;
  if (!b.loaded) throw std::runtime_error("nothing loaded to run");
  if (b.ran) throw std::runtime_error("a board runs once");
  // Set before any step that can throw, so a board left half set up cannot be run again.
  b.ran = true;
  // Runs before add_hooks, so the firmware's instructions are neither counted nor watched.
  // enter_image must follow it, because the firmware changes register 8 and Status.
  b.run_firmware();
  b.enter_image();
  Report r;
  // Taken before the image's first instruction, so it shows exactly what was handed over.
  r.firmware_entry = b.registers(b.entry);
  b.add_hooks();
  b.emulate();

  r.outcome = b.outcome;
  r.pc = b.stop_pc;
  r.detail = b.detail;
  r.console = b.uart.console();
  r.uart_stores = b.uart.stores();
  r.uart_busy_reads_before_first_store = b.uart.busy_reads_before_first_store();
  r.uart_idle_reads_before_first_store = b.uart.idle_reads_before_first_store();
  r.violations = b.violations.take();
  r.kernel_entry = b.kernel_regs;
  r.cache_trace = std::move(b.trace);
  r.instructions = b.instructions;
  // Remains 0xFFFFFFFF if no stack pointer was sampled at the link base.
  r.min_sp = b.min_sp;
  if (b.functions) r.function_instructions = b.functions->totals();
  return r;
}

std::vector<uint8_t> Board::read(uint32_t vaddr, size_t len) const {
  uint32_t phys;
  if (!impl_->ram_phys(vaddr, phys) || len > impl_->ram_bytes - phys)
    throw std::runtime_error("read at " + hex32(vaddr) + ": not RAM in the cached or uncached window");
  return std::vector<uint8_t>(impl_->ram + phys, impl_->ram + phys + len);
}

// Assembles the bytes in guest order, so it works at any alignment and on any host: 50 52 42 45
// gives 0x45425250.
uint32_t Board::read_word(uint32_t vaddr) const {
  const auto b = read(vaddr, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace sim
