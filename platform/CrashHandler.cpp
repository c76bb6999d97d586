/*
 * Turns a fatal signal into a report folder, then may start the program again before the signal
 * ends the process. Install does the allocating work up front and publishes the result as one
 * State through g_state, which OnFatalSignal only reads. WriteReport makes the folder, copies the
 * attachments, has CollectStack fill the static frame and module tables, then prints from them
 * with WriteStack and WriteSourceLines, so that order matters. The tables and large buffers have
 * no lock: g_inCrash lets a single thread through. AddFile and a repeated Install swap in a whole
 * new State instead of editing the published one.
 */
#include "platform/CrashHandler.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unwind.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Everything the handler needs, prepared at installation: the handler itself only makes system
// calls and never allocates.
struct State {
    std::string appName, appVersion, reportFolder;
    struct File {
        std::string path, description;
    };
    // Copied into the report folder in this order, each under its base name.
    std::vector<File> files;
    std::string restartProgram;
    // The first entry is the program itself, so that it becomes argv[0] of the new process.
    std::vector<std::string> restartArgs;
    // Points into the strings of restartArgs and ends with a null pointer, as execv needs. A
    // copied State still points into the strings of its source, so this must be rebuilt after
    // every copy.
    std::vector<char*> restartArgv;
    int restartTimeout = 1;
    // Read from the monotonic clock, so setting the system time does not change the running time
    // that Restart computes.
    timespec started{};
    long utcOffset = 0;  // seconds east of UTC at installation
};

// g_previous is indexed in step with this array: entry i there is the earlier action of signal i
// here.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handler's locals have to fit in this, among them several 4 KB path buffers. That is why the
// 64 KB buffers below are static.
constexpr std::size_t kAltStackSize = 64 * 1024;

// Owns the State it points to. Null means not installed, and then the handler goes straight to the
// default action.
std::atomic<State*> g_state{nullptr};
// Set by the first thread that enters the handler and not cleared again.
std::atomic<int> g_inCrash{0};
struct sigaction g_previous[std::size(kSignals)];
bool g_installed = false;
char* g_altStack = nullptr;
char g_copyBuffer[64 * 1024];

// Allocates, so it is for Install and AddFile and must not be called from the handler.
std::string U8(const CString& s) { return CStringA(s).GetString(); }

// --- async-signal-safe helpers -------------------------------------------------------------

struct Out {
    char buf[1024];
    std::size_t n = 0;
    int fd;
    explicit Out(int f) : fd(f) {}
    ~Out() { Flush(); }
    // Continues after short writes. On an error the rest is dropped and the buffer still counts as
    // empty, so a full disk cannot make the handler loop.
    void Flush() {
        std::size_t off = 0;
        while (off < n) {
            const ssize_t w = ::write(fd, buf + off, n - off);
            if (w <= 0) break;
            off += static_cast<std::size_t>(w);
        }
        n = 0;
    }
    // A null pointer writes nothing. The buffer is flushed only when another byte no longer fits,
    // so longer text goes out in pieces.
    Out& S(const char* s) {
        while (s && *s) {
            if (n == sizeof buf) Flush();
            buf[n++] = *s++;
        }
        return *this;
    }
    Out& S(const std::string& s) { return S(s.c_str()); }
    // Digits come out lowest first, are padded with zeros up to width, then reversed: 7 with width
    // 2 gives "7", "70", and finally "07". The do loop makes zero print as "0". At most 31
    // characters are kept, enough for 64 bits in base 10 or 16.
    Out& U(unsigned long long v, int base = 10, int width = 0) {
        char tmp[32];
        int i = 0;
        do {
            const int d = static_cast<int>(v % static_cast<unsigned>(base));
            tmp[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= static_cast<unsigned>(base);
        } while (v && i < 31);
        while (i < width && i < 31) tmp[i++] = '0';
        char rev[33];
        for (int k = 0; k < i; ++k) rev[k] = tmp[i - 1 - k];
        rev[i] = 0;
        return S(rev);
    }
    Out& I(long long v) {
        if (v < 0) {
            S("-");
            // Negating the smallest long long would overflow, so one is added first and given back
            // after the cast: -5 becomes 4, then 5.
            return U(static_cast<unsigned long long>(-(v + 1)) + 1);
        }
        return U(static_cast<unsigned long long>(v));
    }
};

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

// Civil date from days since 1970-01-01.
void CivilFromDays(long long z, int* y, unsigned* m, unsigned* d) {
    // Moves the origin to 1 March of year 0, so a leap day is the last day of its year. Day 0
    // gives 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of that year, month
    // index 10, which comes out as 1 January 1970.
    z += 719468;
    // Eras are 400 years of 146097 days each. The adjustment rounds down for negative values,
    // where plain division would round toward zero.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so January and February are 10 and 11 and belong to the next
    // calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int>(yy + (*m <= 2));
}

// "YYYYMMDD-HHMMSS" (sep false) or "YYYY-MM-DD HH:MM:SS" in local time.
void FormatTime(Out& o, long long secs, bool readable) {
    int y;
    unsigned mo, d;
    // Rounds down before 1970 too: -1 gives day -1 and 86399 remaining seconds, which is 23:59:59,
    // rather than a negative time of day.
    const long long days = (secs >= 0 ? secs : secs - 86399) / 86400;
    const long long rem = secs - days * 86400;
    CivilFromDays(days, &y, &mo, &d);
    o.U(static_cast<unsigned>(y), 10, 4).S(readable ? "-" : "").U(mo, 10, 2).S(readable ? "-" : "").U(d, 10, 2);
    o.S(readable ? " " : "-").U(static_cast<unsigned long long>(rem / 3600), 10, 2).S(readable ? ":" : "");
    o.U(static_cast<unsigned long long>(rem / 60 % 60), 10, 2).S(readable ? ":" : "");
    o.U(static_cast<unsigned long long>(rem % 60), 10, 2);
}

// Path builder on the stack.
struct PathBuf {
    // Not terminated until the first A call. Text that does not fit is cut off silently, with one
    // byte kept for the terminator.
    char p[4096];
    std::size_t n = 0;
    PathBuf& A(const char* s) {
        while (s && *s && n + 1 < sizeof p) p[n++] = *s++;
        p[n] = 0;
        return *this;
    }
    PathBuf& A(const std::string& s) { return A(s.c_str()); }
    // Collects the digits lowest first and appends them from the end, through the string overload
    // so that its bounds check applies.
    PathBuf& A(unsigned long long v) {
        char tmp[24];
        int i = 0;
        do {
            tmp[i++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (i) {
            const char c[2] = {tmp[--i], 0};
            A(c);
        }
        return *this;
    }
};

const char* BaseName(const char* s) {
    const char* slash = std::strrchr(s, '/');
    return slash ? slash + 1 : s;
}
const char* BaseName(const std::string& path) { return BaseName(path.c_str()); }

// Returns false if either file cannot be opened or a read or write fails; what was written by then
// stays in place. It uses the shared g_copyBuffer, so only one copy may run at a time.
bool CopyFile(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL refuses an existing target instead of overwriting it, and 0600 keeps the copy private
    // to the user.
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t r = ::read(in, g_copyBuffer, sizeof g_copyBuffer);
        if (r == 0) break;
        if (r < 0) {
            ok = false;
            break;
        }
        ssize_t off = 0;
        while (off < r) {
            const ssize_t w = ::write(out, g_copyBuffer + off, static_cast<std::size_t>(r - off));
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
    }
    ::close(in);
    ::close(out);
    return ok;
}

// --- the faulting thread's stack ----------------------------------------------------------

constexpr int kMaxFrames = 128;
constexpr int kMaxModules = 32;
constexpr std::size_t kNameCap = 256;

struct Module {
    // The path is copied out of the loader's data, because NameFrames opens it and addr2line
    // receives it later.
    char path[512];
    std::uintptr_t bias = 0;  // run-time address minus the file's address
};

struct Frame {
    std::uintptr_t pc = 0;      // as found on the stack (a return address past the first frame)
    // Equals pc for the interrupted instruction and pc - 1 for callers. A call that ends its
    // function returns to the first byte of the next one, so looking up pc itself could name the
    // wrong function.
    std::uintptr_t lookup = 0;  // the address inside the call, for the symbol
    // Index into g_modules; -1 when no loaded object holds the address or the module table was
    // full.
    int module = -1;
    bool code = false;          // inside an executable segment of a loaded object
    char symbol[kNameCap];
    std::uintptr_t symbolOffset = 0;
};

Frame g_frames[kMaxFrames];
int g_frameCount = 0;
Module g_modules[kMaxModules];
int g_moduleCount = 0;
// Stands in for the main program's name, which the loader reports as empty. Filled by Install.
char g_exePath[512];
// Shared by two uses in NameFrames: first the section headers, then chunks of the symbol table.
unsigned char g_elfBuffer[64 * 1024];

struct Collect {
    // Eight spare entries, because the walk begins in the handler's own frames, which CollectStack
    // later skips.
    std::uintptr_t pcs[kMaxFrames + 8];
    int n = 0;
};

// Callback for _Unwind_Backtrace. Any result other than _URC_NO_REASON ends the walk, which is how
// a full array stops it.
_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* arg) {
    auto* c = static_cast<Collect*>(arg);
    if (c->n >= static_cast<int>(std::size(c->pcs))) return _URC_END_OF_STACK;
    int beforeInsn = 0;
    const _Unwind_Ptr ip = _Unwind_GetIPInfo(context, &beforeInsn);
    if (ip == 0) return _URC_END_OF_STACK;  // the outermost frame's zero return address
    c->pcs[c->n++] = ip;
    return _URC_NO_REASON;
}

struct FindModule {
    std::uintptr_t pc = 0;
    bool found = false, code = false;
    std::uintptr_t bias = 0;
    const char* name = nullptr;
};

// Which loaded object's segment holds pc; the same walk the unwinder makes for every frame.
int FindModuleOf(struct dl_phdr_info* info, std::size_t, void* arg) {
    auto* f = static_cast<FindModule*>(arg);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // Segment addresses in the file are relative; the load bias turns them into run-time
        // addresses.
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (f->pc < start || f->pc >= start + ph.p_memsz) continue;
        f->found = true;
        f->code = (ph.p_flags & PF_X) != 0;
        f->bias = info->dlpi_addr;
        f->name = info->dlpi_name;
        // A nonzero result stops dl_iterate_phdr at the first match.
        return 1;
    }
    return 0;
}

void CopyCString(char* to, std::size_t cap, const char* from) {
    std::size_t i = 0;
    for (; from && from[i] && i + 1 < cap; ++i) to[i] = from[i];
    to[i] = 0;
}

// Sets code and module of a frame from its lookup address, and adds the module to g_modules the
// first time it is seen. With a full table the frame keeps module -1, though code is still right.
void Classify(Frame& f) {
    FindModule m;
    m.pc = f.lookup;
    dl_iterate_phdr(FindModuleOf, &m);
    f.code = m.found && m.code;
    if (!m.found) return;
    const char* name = m.name && *m.name ? m.name : g_exePath;
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].bias == m.bias && std::strcmp(g_modules[i].path, name) == 0) {
            f.module = i;
            return;
        }
    }
    if (g_moduleCount == kMaxModules) return;
    Module& mod = g_modules[g_moduleCount];
    CopyCString(mod.path, sizeof mod.path, name);
    mod.bias = m.bias;
    f.module = g_moduleCount++;
}

// Reads exactly size bytes or fails; reaching the end of the file early counts as failure. pread
// leaves the file offset alone.
bool ReadAt(int fd, void* to, std::size_t size, off_t at) {
    auto* p = static_cast<unsigned char*>(to);
    while (size) {
        const ssize_t r = ::pread(fd, p, size, at);
        if (r <= 0) return false;
        p += r;
        at += r;
        size -= static_cast<std::size_t>(r);
    }
    return true;
}

// The function symbols of one module's file for its frames, in one pass over its symbol table
// (the full one when the file keeps it, else the dynamic one). Only reads and no allocation.
void NameFrames(int module) {
    const int fd = ::open(g_modules[module].path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ElfW(Ehdr) eh{};
    // Gives up unless the section headers have the expected size and all fit in g_elfBuffer. With
    // 64-byte headers that allows 1024 sections. The frames then simply stay without symbols.
    if (!ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_shentsize != sizeof(ElfW(Shdr)) || eh.e_shnum == 0 ||
        eh.e_shnum * sizeof(ElfW(Shdr)) > sizeof g_elfBuffer) {
        ::close(fd);
        return;
    }
    auto* sh = reinterpret_cast<ElfW(Shdr)*>(g_elfBuffer);
    if (!ReadAt(fd, sh, eh.e_shnum * sizeof(ElfW(Shdr)), static_cast<off_t>(eh.e_shoff))) {
        ::close(fd);
        return;
    }
    int table = -1;
    for (int i = 0; i < eh.e_shnum; ++i)
        if (sh[i].sh_type == SHT_SYMTAB) table = i;
    if (table < 0)
        for (int i = 0; i < eh.e_shnum; ++i)
            if (sh[i].sh_type == SHT_DYNSYM) table = i;
    if (table < 0 || sh[table].sh_link >= eh.e_shnum || sh[table].sh_entsize != sizeof(ElfW(Sym))) {
        ::close(fd);
        return;
    }
    // These four values must be taken now: reading the symbols below overwrites the section
    // headers that sh points to.
    const off_t symOff = static_cast<off_t>(sh[table].sh_offset);
    const std::size_t symCount = sh[table].sh_size / sizeof(ElfW(Sym));
    const off_t strOff = static_cast<off_t>(sh[sh[table].sh_link].sh_offset);
    const std::size_t strSize = sh[sh[table].sh_link].sh_size;
    // Best symbol so far per frame: its start and name offset.
    std::uintptr_t bestStart[kMaxFrames];
    std::uint32_t bestName[kMaxFrames];
    bool have[kMaxFrames] = {};
    constexpr std::size_t kChunk = sizeof g_elfBuffer / sizeof(ElfW(Sym));
    auto* syms = reinterpret_cast<ElfW(Sym)*>(g_elfBuffer);
    for (std::size_t first = 0; first < symCount; first += kChunk) {
        const std::size_t n = std::min(kChunk, symCount - first);
        if (!ReadAt(fd, syms, n * sizeof(ElfW(Sym)), symOff + static_cast<off_t>(first * sizeof(ElfW(Sym))))) break;
        for (std::size_t k = 0; k < n; ++k) {
            const ElfW(Sym)& sym = syms[k];
            // Undefined symbols are only references to functions in other modules and have no
            // address here.
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_shndx == SHN_UNDEF) continue;
            for (int i = 0; i < g_frameCount; ++i) {
                const Frame& f = g_frames[i];
                if (f.module != module) continue;
                // Symbol values are addresses as in the file, so the load bias comes off first.
                const std::uintptr_t at = f.lookup - g_modules[module].bias;
                // A symbol with no size is accepted for any address at or after its start.
                if (at < sym.st_value || (sym.st_size && at >= sym.st_value + sym.st_size)) continue;
                // The closest start wins. For address 0x1234, an unsized symbol at 0x1000 and one
                // at 0x1200 both match, and 0x1200 is kept.
                if (have[i] && bestStart[i] >= sym.st_value) continue;
                have[i] = true;
                bestStart[i] = sym.st_value;
                bestName[i] = sym.st_name;
            }
        }
    }
    for (int i = 0; i < g_frameCount; ++i) {
        if (!have[i] || bestName[i] >= strSize) continue;
        Frame& f = g_frames[i];
        // Names have no stored length, so up to 255 bytes are read, clipped at the end of the
        // string table. The zero after the name ends it when printed.
        const std::size_t len = std::min(kNameCap - 1, strSize - bestName[i]);
        if (!ReadAt(fd, f.symbol, len, strOff + static_cast<off_t>(bestName[i]))) continue;
        f.symbol[len] = 0;
        // Measured from pc, not lookup, so it agrees with the module offset that WriteStack prints
        // on the same line.
        f.symbolOffset = f.pc - g_modules[module].bias - bestStart[i];
    }
    ::close(fd);
}

// The stack from the signal's context: the interrupted instruction, then every caller. A jump to
// an address that is no code (a call through a freed object's table) leaves its caller's return
// address on top of the stack: the unwinding starts from that caller.
void CollectStack(void* context) {
    g_frameCount = 0;
    g_moduleCount = 0;
    std::uintptr_t pc = 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc) pc = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#endif
    if (pc) {
        Frame& f = g_frames[g_frameCount++];
        // Also clears symbol, so a frame left over from elsewhere cannot show an old name.
        f = Frame{};
        f.pc = f.lookup = pc;
        Classify(f);
    }
    bool moved = false;
#if defined(__x86_64__)
    greg_t savedPc = 0, savedSp = 0;
    if (uc && pc && !g_frames[0].code) {
        const auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        Frame caller{};
        // After a call to a bad address nothing else has been pushed, so the top of the stack is
        // the return address. It is used only if Classify finds it in executable code.
        caller.pc = *reinterpret_cast<const std::uintptr_t*>(sp);
        caller.lookup = caller.pc - 1;
        Classify(caller);
        if (caller.code) {
            savedPc = uc->uc_mcontext.gregs[REG_RIP];
            savedSp = uc->uc_mcontext.gregs[REG_RSP];
            uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(caller.pc);
            // Drops the return address from the stack, as the return itself would have done.
            uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(sp + sizeof(std::uintptr_t));
            moved = true;
        }
    }
#elif defined(__aarch64__)
    unsigned long long savedPc = 0;
    if (uc && pc && !g_frames[0].code) {
        savedPc = uc->uc_mcontext.pc;
        // On this architecture a call leaves its return address in register 30, so there is no
        // stack entry to drop.
        uc->uc_mcontext.pc = uc->uc_mcontext.regs[30];
        moved = true;
    }
#endif
    // The unwinder crosses the signal frame with the registers of the context.
    Collect c;
    _Unwind_Backtrace(CollectFrame, &c);
    std::uintptr_t resume = pc;
#if defined(__x86_64__)
    if (moved) resume = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (moved) resume = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#endif
    // The walk lists the handler's frames first. Searching for the resume address finds where the
    // interrupted code begins; the entries before it are left out.
    int start = -1;
    for (int i = 0; i < c.n && resume; ++i)
        if (c.pcs[i] == resume) {
            start = i;
            break;
        }
    if (start < 0) {
        // No context (or the unwinder could not cross it): the handler's own stack.
        for (int i = 0; i < c.n && g_frameCount < kMaxFrames; ++i) {
            Frame& f = g_frames[g_frameCount++];
            f = Frame{};
            f.pc = c.pcs[i];
            f.lookup = f.pc - 1;
            Classify(f);
        }
    } else {
        for (int i = start; i < c.n && g_frameCount < kMaxFrames; ++i) {
            if (i == start && !moved) continue;  // the interrupted instruction is frame 0 already
            Frame& f = g_frames[g_frameCount++];
            f = Frame{};
            f.pc = c.pcs[i];
            f.lookup = f.pc - 1;
            Classify(f);
        }
    }
#if defined(__x86_64__)
    // Undoes the temporary edit, so the context again describes the real fault when the handler
    // returns.
    if (moved) {
        uc->uc_mcontext.gregs[REG_RIP] = savedPc;
        uc->uc_mcontext.gregs[REG_RSP] = savedSp;
    }
#elif defined(__aarch64__)
    if (moved) uc->uc_mcontext.pc = savedPc;
#endif
    // Runs last because each call scans g_frames for the frames of its module, which must all be
    // present.
    for (int m = 0; m < g_moduleCount; ++m) NameFrames(m);
}

void WriteStack(Out& o) {
    o.S("stack:\n");
    for (int i = 0; i < g_frameCount; ++i) {
        const Frame& f = g_frames[i];
        // Prints for example "#03 0x000000401136": a two-digit frame number and at least twelve
        // hex digits.
        o.S("#").U(static_cast<unsigned>(i), 10, 2).S(" 0x").U(f.pc, 16, 12);
        if (f.module >= 0) {
            const Module& m = g_modules[f.module];
            o.S(" ").S(BaseName(m.path)).S("+0x").U(f.pc - m.bias, 16);
        }
        if (f.symbol[0] && f.module >= 0) o.S(" ").S(f.symbol).S("+0x").U(f.symbolOffset, 16);
        if (!f.code) o.S(" (no code at this address)");
        o.S("\n");
    }
}

// One slot per frame, since argv only points to the text. "0x", 16 digits and the terminator take
// 19 of the 24 bytes.
char g_addrText[kMaxFrames][24];

// File, line and readable names from the debug information, by the system's addr2line when it
// is installed: a new program per module, so nothing of the crashed process runs. Waits a few
// seconds at most.
void WriteSourceLines(int fd) {
    static const char kTool[] = "/usr/bin/addr2line";
    if (::access(kTool, X_OK) != 0) return;
    {
        // The inner block makes the destructor write the heading before a child process writes to
        // the same descriptor.
        Out o(fd);
        o.S("source:\n");
    }
    for (int m = 0; m < g_moduleCount; ++m) {
        // Room for 8 fixed arguments, one address per frame and the closing null: 137 entries at
        // most, of 140.
        char* argv[kMaxFrames + 12];
        int argc = 0;
        argv[argc++] = const_cast<char*>("addr2line");
        argv[argc++] = const_cast<char*>("-C");
        argv[argc++] = const_cast<char*>("-f");
        argv[argc++] = const_cast<char*>("-i");
        argv[argc++] = const_cast<char*>("-p");
        argv[argc++] = const_cast<char*>("-a");
        argv[argc++] = const_cast<char*>("-e");
        argv[argc++] = g_modules[m].path;
        const int firstAddr = argc;
        for (int i = 0; i < g_frameCount; ++i) {
            const Frame& f = g_frames[i];
            if (f.module != m || !f.code) continue;
            Out o(-1);
            o.S("0x").U(f.lookup - g_modules[m].bias, 16);
            std::memcpy(g_addrText[i], o.buf, o.n);
            g_addrText[i][o.n] = 0;
            o.n = 0;
            argv[argc++] = g_addrText[i];
        }
        // Without addresses on its command line addr2line would wait for them on standard input.
        if (argc == firstAddr) continue;
        argv[argc] = nullptr;
        // _Fork skips the handlers registered with pthread_atfork, which may not be callable from
        // a signal handler.
        const pid_t child = _Fork();
        if (child == 0) {
            ::dup2(fd, 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            static char* const kEnv[] = {const_cast<char*>("LC_ALL=C"), nullptr};
            ::execve(kTool, argv, kEnv);
            _exit(127);
        }
        if (child < 0) return;
        int status = 0;
        // Polls every 20 ms. The limit counts per module: after about 8 seconds of sleeping the
        // child is killed and then reaped.
        for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; waited += 20) {
            if (waited >= 8000) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            timespec ms20{0, 20 * 1000 * 1000};
            nanosleep(&ms20, nullptr);
        }
    }
}

void WriteReport(const State& st, int sig, siginfo_t* info, void* context) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Uses the offset saved at installation, because localtime_r is not allowed in a signal
    // handler. A later change to or from summer time is therefore not reflected.
    const long long local = static_cast<long long>(now.tv_sec) + st.utcOffset;

    PathBuf dir;
    dir.A(st.reportFolder);
    {
        char stamp[64];
        Out o(-1);
        FormatTime(o, local, false);
        std::memcpy(stamp, o.buf, o.n);
        stamp[o.n] = 0;
        o.n = 0;
        dir.A(stamp).A("-").A(static_cast<unsigned long long>(getpid()));
    }
    // Fails when the folder already exists or cannot be made; there is then no report, but
    // OnFatalSignal still goes on to Restart.
    if (::mkdir(dir.p, 0700) != 0) return;

    // A copy, so that dir stays the plain folder for the attachment paths below.
    PathBuf report = dir;
    report.A("/crash.txt");
    const int fd = ::open(report.p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    {
        Out o(fd);
        o.S("program: ").S(st.appName).S("\n");
        o.S("version: ").S(st.appVersion).S("\n");
        o.S("signal: ").I(sig).S(" (").S(SignalName(sig)).S(")\n");
        if (info) {
            o.S("code: ").I(info->si_code).S("\n");
            o.S("address: 0x").U(reinterpret_cast<unsigned long long>(info->si_addr), 16).S("\n");
        }
        o.S("process: ").U(static_cast<unsigned long long>(getpid()));
        o.S(" thread: ").U(static_cast<unsigned long long>(syscall(SYS_gettid))).S("\n");
        o.S("time: ");
        FormatTime(o, local, true);
        o.S("\nattachments:\n");
        for (const auto& f : st.files) {
            PathBuf to = dir;
            to.A("/").A(BaseName(f.path));
            const bool copied = CopyFile(f.path.c_str(), to.p);
            o.S("  ").S(f.description).S(": ").S(BaseName(f.path)).S(copied ? "\n" : " (missing)\n");
        }
        CollectStack(context);
        WriteStack(o);
    }
    // Must come after the block above: its Out writes the remaining buffered text on destruction,
    // which keeps the addr2line output behind it.
    WriteSourceLines(fd);
    ::close(fd);
}

// `faulted`: when the signal came. The time the report took to write is not time the program ran
// (a slow disk or a busy machine would otherwise turn a crash at once into a restart loop).
void Restart(const State& st, const timespec& faulted) {
    if (st.restartProgram.empty()) return;
    // Crashed at once: no restart loop. Whole seconds alone would count a crash a few
    // milliseconds after a second's turn as a second of running.
    const long long ranMs = (static_cast<long long>(faulted.tv_sec) - st.started.tv_sec) * 1000 +
                            (static_cast<long long>(faulted.tv_nsec) - st.started.tv_nsec) / 1000000;
    // Example: started at 10.950 s and faulted at 11.010 s gives 1000 - 940 = 60 ms, below a limit
    // of 1 second, so there is no restart.
    if (ranMs < static_cast<long long>(st.restartTimeout) * 1000) return;
    // Taken before the fork, so the child compares against the right process even if the parent is
    // gone by its first check.
    const pid_t parent = getpid();
    const pid_t child = fork();
    // The parent, or a failed fork, returns here and goes on to end the process.
    if (child != 0) return;
    // The new copy starts once this one is gone, so it does not meet it as a running instance.
    for (int i = 0; i < 200 && getppid() == parent; ++i) {
        // 200 rounds of 50 ms: after about 10 seconds the child starts the program even if the
        // parent still exists.
        timespec ms50{0, 50 * 1000 * 1000};
        nanosleep(&ms50, nullptr);
    }
    execv(st.restartProgram.c_str(), st.restartArgv.data());
    _exit(127);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    timespec faulted{};
    clock_gettime(CLOCK_MONOTONIC, &faulted);
    // exchange returns the old value, so exactly one thread sees 0 and continues.
    if (g_inCrash.exchange(1)) {
        for (;;) pause();  // another thread is writing the report; its signal ends the process
    }
    if (const State* st = g_state.load()) {
        WriteReport(*st, sig, info, context);
        Restart(*st, faulted);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so this leaves it pending. It takes its
    // default action, ending the process, once the handler returns.
    raise(sig);
}

}  // namespace

namespace platform {

bool CrashHandler::Install(const CrashHandlerConfig& config, CString* error, CString* noReports) {
    if (noReports) noReports->Empty();
    auto fail = [error](const char* why) {
        if (error) *error = CString(why);
        return false;
    };
    auto* st = new State;
    st->appName = U8(config.appName);
    st->appVersion = U8(config.appVersion);
    st->reportFolder = U8(config.reportFolder);
    // The only configuration error that stops the installation. Checked before back() below, which
    // needs a non-empty string.
    if (st->reportFolder.empty()) {
        delete st;
        return fail("no report folder");
    }
    // WriteReport appends the folder name directly, so the separator has to be there already.
    if (st->reportFolder.back() != '/') st->reportFolder += '/';
    // A folder this user cannot make or write (a program folder owned by another user) keeps no
    // report, but the handlers still go in: a crash still restarts the program.
    std::error_code ec;
    std::filesystem::create_directories(st->reportFolder, ec);
    int cannot = 0;
    std::error_code isEc;
    // Takes the reason from the failed creation if there was one; otherwise the path exists but is
    // something else than a directory.
    if (!std::filesystem::is_directory(st->reportFolder, isEc)) cannot = ec ? ec.value() : ENOTDIR;
    else if (::access(st->reportFolder.c_str(), W_OK | X_OK) != 0) cannot = errno;
    if (cannot == 0)
        std::filesystem::permissions(st->reportFolder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    else if (noReports)
        *noReports = CString(st->reportFolder + ": " + std::strerror(cannot));
    for (const auto& a : config.attachments) st->files.push_back({U8(a.path), U8(a.description)});
    st->restartProgram = U8(config.restartProgram);
    st->restartArgs.push_back(st->restartProgram);
    for (const auto& a : config.restartArgs) st->restartArgs.push_back(U8(a));
    // Only after the last push_back: a growing vector moves its strings, and pointers taken
    // earlier could go stale.
    for (auto& a : st->restartArgs) st->restartArgv.push_back(a.data());
    st->restartArgv.push_back(nullptr);
    st->restartTimeout = config.restartTimeoutSeconds;
    clock_gettime(CLOCK_MONOTONIC, &st->started);
    const time_t t = time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    st->utcOffset = lt.tm_gmtoff;

    // Loads the unwinder now: its first use may allocate, which a signal handler must not.
    void* warm[4];
    backtrace(warm, 4);
    Collect warmCollect;
    _Unwind_Backtrace(CollectFrame, &warmCollect);
    // readlink does not terminate its result, hence the spare byte. On failure the path becomes
    // empty.
    const ssize_t exeLength = ::readlink("/proc/self/exe", g_exePath, sizeof g_exePath - 1);
    g_exePath[exeLength > 0 ? exeLength : 0] = 0;

    // A stack of its own for a stack overflow, unless the thread has one already (a sanitizer's).
    stack_t current{};
    if (!g_altStack && sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        // An alternate stack belongs to the calling thread, so Install covers overflow in the
        // thread that calls it.
        g_altStack = new char[kAltStackSize];
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    // A second Install keeps the handlers and only swaps the State. Setting them again would store
    // OnFatalSignal in g_previous, and Uninstall could no longer bring back the original actions.
    if (!g_installed) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            if (sigaction(kSignals[i], &sa, &g_previous[i]) != 0) {
                // Puts back the signals changed so far, so a failure leaves no handler half
                // installed.
                for (std::size_t k = 0; k < i; ++k) sigaction(kSignals[k], &g_previous[k], nullptr);
                delete st;
                return fail("cannot set the signal handlers");
            }
        }
        g_installed = true;
    }
    // Published last, when every field is ready. The previous State, if any, is freed here.
    delete g_state.exchange(st);
    return true;
}

void CrashHandler::Uninstall() {
    // The earlier actions come back before the State is freed, so new signals no longer reach it.
    if (g_installed) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed = false;
    }
    delete g_state.exchange(nullptr);
    stack_t current{};
    // Freed only while it is this thread's current alternate stack, and only after it has been
    // disabled. Called from another thread, the buffer is kept.
    if (g_altStack && sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_altStack) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        delete[] g_altStack;
        g_altStack = nullptr;
    }
}

bool CrashHandler::IsInstalled() { return g_installed; }

bool CrashHandler::AddFile(const CString& path, const CString& description) {
    State* cur = g_state.load();
    if (!cur) return false;
    // Works on a copy and keeps started and utcOffset, so the running time still counts from the
    // installation.
    auto* st = new State(*cur);
    st->files.push_back({U8(path), U8(description)});
    // The copied pointers lead into the old State, which is deleted below.
    st->restartArgv.clear();
    for (auto& a : st->restartArgs) st->restartArgv.push_back(a.data());
    st->restartArgv.push_back(nullptr);
    delete g_state.exchange(st);
    return true;
}

}  // namespace platform
