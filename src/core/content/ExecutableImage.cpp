/*
 * Reads and rewrites little-endian ELF images as raw bytes at fixed header offsets. Work on an
 * image starts by decoding its ELF header into an ElfLayout, from which parseSections turns the
 * section header table into Section records; their names are then looked up in the section name
 * table. Lookups by path go through FileReader, which fetches only the ranges needed, while the
 * functions that build a new image take the old one whole in memory. Those leave the front of the
 * image where it is, append what is new or moved, and then point the ELF header at a new section
 * header table. The only state shared between calls is the path override, guarded by a mutex.
 */
#include "content/ExecutableImage.h"

#include "common/Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace brn::image {
namespace {

// Resources are sections named "brnres/<TYPE>/<NAME>".
constexpr std::string_view kResPrefix = "brnres/";
constexpr uint32_t kShtProgbits = 1;
constexpr uint32_t kShtNobits = 8;

// Guards the string behind overridePath(); hold it for as long as the returned reference is in
// use.
std::mutex overrideMutex;
std::string& overridePath() {
  static std::string p;
  return p;
}

// Copies with memcpy because a field may lie at an offset that is not aligned for T.
template <typename T>
T rd(std::string_view b, uint64_t off) {
  if (off + sizeof(T) > b.size()) throw std::runtime_error("ELF image is truncated");
  T v;
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

// Checks no bounds, unlike rd: callers must pass a buffer that already reaches past the field,
// such as a 64-byte section header or an image that holds its full ELF header.
template <typename T>
void wr(std::string& b, uint64_t off, T v) {
  std::memcpy(b.data() + off, &v, sizeof(T));
}

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Kept so that a rewritten image carries over the fields not parsed here, such as flags, address
  // and alignment.
  std::string rawHeader; // the header as stored (64 bytes for ELF64)
};

// The parts of an ELF header we need, for either class.
struct ElfLayout {
  bool is64 = true;
  uint64_t phoff = 0, shoff = 0;
  uint16_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, shstrndx = 0;
};

bool isElf(std::string_view head) { return head.size() >= 4 && head.substr(0, 4) == "\x7F" "ELF"; }

ElfLayout readLayout(std::string_view b) {
  // 52 bytes is the size of the 32-bit header. The 64-bit one has 64, and a shorter buffer makes
  // one of the rd calls below throw.
  if (b.size() < 52 || !isElf(b)) throw std::runtime_error("Not an ELF image");
  // EI_CLASS: 1 is ELFCLASS32, 2 is ELFCLASS64; no other value is defined.
  const int elfClass = static_cast<unsigned char>(b[4]);
  if (elfClass != 1 && elfClass != 2) throw std::runtime_error("Unsupported ELF class: " + std::to_string(elfClass));
  if (b[5] != 1) throw std::runtime_error("Only little-endian ELF images are supported");
  ElfLayout l;
  l.is64 = elfClass == 2;
  if (l.is64) {
    l.phoff = rd<uint64_t>(b, 32);
    l.shoff = rd<uint64_t>(b, 40);
    l.phentsize = rd<uint16_t>(b, 54);
    l.phnum = rd<uint16_t>(b, 56);
    l.shentsize = rd<uint16_t>(b, 58);
    l.shnum = rd<uint16_t>(b, 60);
    l.shstrndx = rd<uint16_t>(b, 62);
  } else {
    l.phoff = rd<uint32_t>(b, 28);
    l.shoff = rd<uint32_t>(b, 32);
    l.phentsize = rd<uint16_t>(b, 42);
    l.phnum = rd<uint16_t>(b, 44);
    l.shentsize = rd<uint16_t>(b, 46);
    l.shnum = rd<uint16_t>(b, 48);
    l.shstrndx = rd<uint16_t>(b, 50);
  }
  // Entries smaller than the fields read from them would make neighbouring
  // entries overlap; the format's own sizes are the least that is valid.
  if (l.shnum && l.shentsize < (l.is64 ? 64 : 40)) throw std::runtime_error("ELF section header entries are too small");
  if (l.phnum && l.phentsize < (l.is64 ? 56 : 32)) throw std::runtime_error("ELF program header entries are too small");
  return l;
}

// offset + size, or the largest value when the sum does not fit: an end
// that far out lies past any real file.
uint64_t endOf(uint64_t offset, uint64_t size) {
  // Compares by subtraction, since adding first could wrap round to a small end.
  return size > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max() : offset + size;
}

// Reads exactly the byte ranges asked for, so that a large overlay is never loaded.
class FileReader {
public:
  explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) throw std::runtime_error("Cannot open executable image: " + path);
    in_.seekg(0, std::ios::end);
    size_ = uint64_t(in_.tellg());
  }
  std::string read(uint64_t off, uint64_t len) {
    // Written as a subtraction so that a huge offset or length cannot wrap past the check. It also
    // comes before the allocation, so a bad header cannot ask for more memory than the file has
    // bytes.
    if (off > size_ || len > size_ - off) throw std::runtime_error("ELF image is truncated");
    std::string out(len, '\0');
    in_.seekg(std::streamoff(off));
    in_.read(out.data(), std::streamsize(len));
    if (!in_) throw std::runtime_error("Read error in executable image");
    return out;
  }
  uint64_t size() const { return size_; }

private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

// `headerTable` holds just the table, so entry 0 is at offset 0 whatever its place in the file.
// Entries are stepped by the size the image states, which may be larger than the fields read from
// them.
std::vector<Section> parseSections(std::string_view headerTable, const ElfLayout& l) {
  std::vector<Section> out;
  out.reserve(l.shnum);
  for (uint16_t i = 0; i < l.shnum; ++i) {
    // Widened before multiplying: two 16-bit values are promoted to int, and 65535 * 65535 does
    // not fit there.
    uint64_t base = uint64_t(i) * l.shentsize;
    Section s;
    s.name = rd<uint32_t>(headerTable, base);
    s.type = rd<uint32_t>(headerTable, base + 4);
    if (l.is64) {
      s.offset = rd<uint64_t>(headerTable, base + 24);
      s.size = rd<uint64_t>(headerTable, base + 32);
    } else {
      s.offset = rd<uint32_t>(headerTable, base + 16);
      s.size = rd<uint32_t>(headerTable, base + 20);
    }
    s.rawHeader = std::string(headerTable.substr(base, l.shentsize));
    out.push_back(std::move(s));
  }
  return out;
}

// An offset outside the table gives an empty name, which matches no resource; a name without a
// closing NUL runs to the end of the table.
std::string sectionName(std::string_view strtab, uint32_t off) {
  if (off >= strtab.size()) return {};
  auto end = strtab.find('\0', off);
  return std::string(strtab.substr(off, end == std::string_view::npos ? std::string_view::npos : end - off));
}

// Splits "brnres/TYPE/NAME"; false for any other section.
bool splitResourceName(const std::string& section, std::string& type, std::string& name) {
  if (section.compare(0, kResPrefix.size(), kResPrefix) != 0) return false;
  auto rest = std::string_view(section).substr(kResPrefix.size());
  // Only the first slash after the prefix divides, so "brnres/RCDATA/a/b" gives type "RCDATA" and
  // name "a/b".
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  type = std::string(rest.substr(0, slash));
  name = std::string(rest.substr(slash + 1));
  return true;
}

struct ImageIndex {
  ElfLayout layout;
  std::vector<Section> sections;
  std::string strtab;
};

ImageIndex indexImage(FileReader& f) {
  ImageIndex ix;
  // Takes at most 64 bytes, enough for either class. A shorter file gives what it has, so
  // readLayout decides whether that is enough.
  std::string head = f.read(0, std::min<uint64_t>(64, f.size()));
  ix.layout = readLayout(head);
  const auto& l = ix.layout;
  if (l.shnum == 0) return ix;
  ix.sections = parseSections(f.read(l.shoff, uint64_t(l.shnum) * l.shentsize), l);
  // With an index outside the table `strtab` stays empty, every section name reads as empty and
  // the image appears to have no resources.
  if (l.shstrndx < ix.sections.size()) {
    const auto& s = ix.sections[l.shstrndx];
    ix.strtab = f.read(s.offset, s.size);
  }
  return ix;
}

} // namespace

std::string ownPath() {
  std::lock_guard lock(overrideMutex);
  // Returns a copy made under the lock. An empty override counts as none, so setting "" goes back
  // to the running executable.
  if (!overridePath().empty()) return overridePath();
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be resolved, its own path is returned, which can still be opened as a file.
  return ec ? std::string("/proc/self/exe") : p.string();
}

void setOwnPathOverride(std::string path) {
  std::lock_guard lock(overrideMutex);
  overridePath() = std::move(path);
}

// Lets errors reach the caller, where findResource turns them into "not found".
std::vector<Resource> listResources(const std::string& imagePath) {
  FileReader f(imagePath);
  ImageIndex ix = indexImage(f);
  std::vector<Resource> out;
  // Resources never share bytes, so together they fit in the file; sections
  // that all name the same bytes would otherwise copy them once each.
  uint64_t total = 0;
  for (const auto& s : ix.sections) {
    Resource r;
    if (!splitResourceName(sectionName(ix.strtab, s.name), r.type, r.name)) continue;
    // In a 100-byte file, two resource sections that both name the same 60 bytes bring the total
    // to 120 and are refused before the second copy is made. endOf keeps the sum from wrapping.
    total = endOf(total, s.size);
    if (total > f.size()) throw std::runtime_error("The resources of the image overlap: the image is damaged");
    r.data = f.read(s.offset, s.size);
    out.push_back(std::move(r));
  }
  return out;
}

std::optional<std::string> findResource(const std::string& imagePath, std::string_view type, std::string_view name) {
  try {
    FileReader f(imagePath);
    ImageIndex ix = indexImage(f);
    for (const auto& s : ix.sections) {
      std::string t, n;
      if (!splitResourceName(sectionName(ix.strtab, s.name), t, n)) continue;
      // The first match in section order wins, and only its data is read from the file.
      if (text::iequals(t, type) && text::iequals(n, name)) return f.read(s.offset, s.size);
    }
  } catch (const std::exception&) {
    // An unreadable image has no resources.
  }
  return std::nullopt;
}

std::optional<std::string> findOwnResource(std::string_view type, std::string_view name) {
  return findResource(ownPath(), type, name);
}

// Takes the largest end found. With section data ending at 1200 and a table of three 64-byte
// headers starting there, the result is at least 1200 + 192 = 1392.
uint64_t elfImageEnd(const ByteReader& read) {
  // Reads the 32-bit header size first and the other 12 bytes only for a 64-bit image, so a
  // minimal 32-bit file is not asked for bytes it lacks.
  std::string head = read(0, 52);
  if (isElf(head) && head[4] == 2) head += read(52, 12);
  ElfLayout l = readLayout(head);
  uint64_t end = 0;
  end = std::max(end, endOf(l.shoff, uint64_t(l.shnum) * l.shentsize));
  end = std::max(end, endOf(l.phoff, uint64_t(l.phnum) * l.phentsize));
  if (l.shnum) {
    // Sections of type 0 are unused entries and NOBITS ones, such as .bss, state a size without
    // having bytes in the file; counting either would put the end too far out.
    for (const auto& s : parseSections(read(l.shoff, uint64_t(l.shnum) * l.shentsize), l))
      if (s.type != kShtNobits && s.type != 0) end = std::max(end, endOf(s.offset, s.size));
  }
  if (l.phnum) {
    std::string ph = read(l.phoff, uint64_t(l.phnum) * l.phentsize);
    // Segments count too, as they can cover file bytes that no section describes. Offset and file
    // size sit at 8 and 32 in a 64-bit entry, at 4 and 16 in a 32-bit one.
    for (uint16_t i = 0; i < l.phnum; ++i) {
      uint64_t base = uint64_t(i) * l.phentsize;
      uint64_t off = l.is64 ? rd<uint64_t>(ph, base + 8) : rd<uint32_t>(ph, base + 4);
      uint64_t filesz = l.is64 ? rd<uint64_t>(ph, base + 32) : rd<uint32_t>(ph, base + 16);
      end = std::max(end, endOf(off, filesz));
    }
  }
  return end;
}

uint64_t elfImageEnd(std::string_view file) {
  return elfImageEnd([file](uint64_t off, uint64_t len) {
    // Needed because substr quietly shortens a range that runs past the end instead of failing.
    if (off > file.size() || len > file.size() - off) throw std::runtime_error("ELF image is truncated");
    return std::string(file.substr(off, len));
  });
}

// The result is the old image up to its end, then the resource data, the extended name table and a
// new section header table. The old tables and old resource data stay behind as bytes nothing
// points to, so no existing offset has to change.
std::string writeResources(std::string_view elf, const std::vector<Resource>& resources) {
  ElfLayout l = readLayout(elf);
  // The entry size must be exactly 64, because old headers are copied as they are beside new ones
  // built with 64 bytes.
  if (!l.is64 || l.shentsize != 64 || l.shnum == 0 || l.shstrndx >= l.shnum)
    throw std::runtime_error("Resources can only be written to a 64-bit ELF image with section headers");
  const uint64_t end = elfImageEnd(elf);
  // Section data is only read inside the image's bytes.
  const auto bytesAt = [elf](uint64_t off, uint64_t len) {
    if (off > elf.size() || len > elf.size() - off) throw std::runtime_error("ELF image is truncated");
    return elf.substr(off, len);
  };
  auto sections = parseSections(bytesAt(l.shoff, uint64_t(l.shnum) * 64), l);
  const Section& strSec = sections[l.shstrndx];
  std::string strtab(bytesAt(strSec.offset, strSec.size));

  // Keep our earlier resources unless replaced. They always follow every other
  // section, so dropping them never shifts the indices other sections link to.
  std::vector<Resource> all;
  // Equal to sections.size() as long as no resource has been seen.
  size_t firstResource = sections.size();
  for (size_t i = 0; i < sections.size(); ++i) {
    Resource r;
    if (!splitResourceName(sectionName(strtab, sections[i].name), r.type, r.name)) {
      if (firstResource != sections.size())
        throw std::runtime_error("Unexpected section after the resources of the image");
      continue;
    }
    if (firstResource == sections.size()) firstResource = i;
    bool replaced = std::any_of(resources.begin(), resources.end(), [&](const Resource& n) {
      return text::iequals(n.type, r.type) && text::iequals(n.name, r.name);
    });
    if (!replaced) {
      r.data = std::string(bytesAt(sections[i].offset, sections[i].size));
      all.push_back(std::move(r));
    }
  }
  // The name table must come before the resources, or the resize below would cut off its header
  // and the index stored in the ELF header would point at something else.
  if (l.shstrndx >= firstResource) throw std::runtime_error("Malformed resource table in the image");
  sections.resize(firstResource);
  all.insert(all.end(), resources.begin(), resources.end());

  std::string out(elf.substr(0, end));
  // Pads with zeros up to the next multiple of `a`: 1001 bytes at 16 become 1016 / 16 * 16 = 1008.
  auto align = [&](size_t a) { out.resize((out.size() + a - 1) / a * a, '\0'); };

  std::vector<std::pair<uint64_t, uint64_t>> placed; // offset, size of each resource
  for (const auto& r : all) {
    align(16);
    placed.emplace_back(out.size(), r.data.size());
    out += r.data;
  }
  // A new name table: the old one, with the resource names added at its end.
  std::vector<uint32_t> nameOffsets;
  for (const auto& r : all) {
    // A name's offset is the table's length before it is added. With 200 bytes there,
    // "brnres/RCDATA/A" starts at 200 and takes 15 bytes and a NUL, so the next name starts at
    // 216. Older names keep their offsets.
    nameOffsets.push_back(uint32_t(strtab.size()));
    strtab += std::string(kResPrefix) + r.type + "/" + r.name;
    strtab += '\0';
  }
  const uint64_t strtabOffset = out.size();
  out += strtab;
  align(8);
  const uint64_t shoff = out.size();

  for (size_t i = 0; i < sections.size(); ++i) {
    std::string h = sections[i].rawHeader;
    // Only the name table has moved, so only its header gets a new offset (at 24) and size (at
    // 32).
    if (i == l.shstrndx) {
      wr<uint64_t>(h, 24, strtabOffset);
      wr<uint64_t>(h, 32, strtab.size());
    }
    out += h;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    // Starts from zeros, so flags, address and links are empty: the section is not marked as
    // loaded and refers to no other.
    std::string h(64, '\0');
    wr<uint32_t>(h, 0, nameOffsets[i]);
    wr<uint32_t>(h, 4, kShtProgbits);
    wr<uint64_t>(h, 24, placed[i].first);
    wr<uint64_t>(h, 32, placed[i].second);
    wr<uint64_t>(h, 48, 1);
    out += h;
  }
  const uint64_t shnum = sections.size() + all.size();
  // ELF reserves section indices from 0xFF00 up, and the count field has only 16 bits.
  if (shnum >= 0xFF00) throw std::runtime_error("Too many sections in the image");
  // Patches the table's offset and the section count. The name table's index can stay, since no
  // section before the resources was moved in the table.
  wr<uint64_t>(out, 40, shoff);
  wr<uint16_t>(out, 60, uint16_t(shnum));
  return out;
}

} // namespace brn::image

namespace brn::image {
namespace {

constexpr uint64_t kShfAlloc = 0x2;
// With this flag the header field at 44 holds a section index; without it the field may be a plain
// number. Relocation sections hold an index there as well.
constexpr uint64_t kShfInfoLink = 0x40;
constexpr uint32_t kShtRela = 4;
constexpr uint32_t kShtRel = 9;

bool isDebugSection(const std::string& name) {
  // Matches by prefix, so ".debug_info" and ".rela.debug_info" both count; the symbol table names
  // below must match in full.
  for (std::string_view prefix : {".debug", ".zdebug", ".rela.debug", ".rel.debug"})
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return name == ".symtab" || name == ".strtab" || name == ".symtab_shndx";
}

} // namespace

// Copies the loaded part byte for byte, moves kept sections that reach beyond it up behind it, and
// writes a renumbered section header table.
std::string dropDebugInfo(std::string_view elf) {
  const ElfLayout l = readLayout(elf);
  const uint64_t imageEnd = elfImageEnd(elf);
  if (!l.is64 || l.shentsize != 64 || l.shnum == 0 || l.shstrndx >= l.shnum) return std::string(elf.substr(0, imageEnd));
  const auto bytesAt = [elf](uint64_t off, uint64_t len) {
    if (off > elf.size() || len > elf.size() - off) throw std::runtime_error("ELF image is truncated");
    return elf.substr(off, len);
  };
  std::vector<Section> sections = parseSections(bytesAt(l.shoff, uint64_t(l.shnum) * 64), l);
  const std::string_view strtab = bytesAt(sections[l.shstrndx].offset, sections[l.shstrndx].size);
  const auto flagsOf = [](const Section& s) { return rd<uint64_t>(s.rawHeader, 8); };

  // Everything the loader maps: the program headers, the segments and the
  // loaded sections, with the last loaded section's index.
  uint64_t loadedEnd = endOf(l.phoff, uint64_t(l.phnum) * l.phentsize);
  // At least the whole ELF header must be copied, because its fields up to offset 64 are patched
  // at the end.
  loadedEnd = std::max<uint64_t>(loadedEnd, 64);
  if (l.phnum) {
    const std::string_view ph = bytesAt(l.phoff, uint64_t(l.phnum) * l.phentsize);
    for (uint16_t i = 0; i < l.phnum; ++i) {
      const uint64_t base = uint64_t(i) * l.phentsize;
      loadedEnd = std::max(loadedEnd, endOf(rd<uint64_t>(ph, base + 8), rd<uint64_t>(ph, base + 32)));
    }
  }
  // Stays 0 when no section is loaded; the search for sections to drop then starts at 1, so the
  // null entry at index 0 is kept in any case.
  size_t lastLoaded = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!(flagsOf(sections[i]) & kShfAlloc)) continue;
    lastLoaded = i;
    if (sections[i].type != kShtNobits) loadedEnd = std::max(loadedEnd, endOf(sections[i].offset, sections[i].size));
  }
  // Checked here because the substr that copies the loaded part would otherwise return fewer bytes
  // without an error.
  if (loadedEnd > elf.size()) throw std::runtime_error("ELF image is truncated");

  std::vector<bool> keep(sections.size(), true);
  bool any = false;
  // Starting behind the last loaded section keeps the indices of all loaded ones. The name table
  // is spared even if it is called ".strtab".
  for (size_t i = lastLoaded + 1; i < sections.size(); ++i)
    if (i != l.shstrndx && !(flagsOf(sections[i]) & kShfAlloc) &&
        isDebugSection(sectionName(strtab, sections[i].name))) {
      keep[i] = false;
      any = true;
    }
  if (!any) return std::string(elf.substr(0, imageEnd));
  // A kept section that names a dropped one keeps it (and so on, until stable).
  const auto linksOf = [&](const Section& s) {
    // The field at 40 is the linked section. The one at 44 is followed only where it is an index:
    // in a symbol table it is a count of symbols.
    std::vector<uint32_t> out{rd<uint32_t>(s.rawHeader, 40)};
    if ((flagsOf(s) & kShfInfoLink) || s.type == kShtRel || s.type == kShtRela) out.push_back(rd<uint32_t>(s.rawHeader, 44));
    return out;
  };
  // A kept relocation section brings back .symtab, which in turn brings back the .strtab it links
  // to. The loop ends because entries only ever change from dropped to kept.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < sections.size(); ++i)
      if (keep[i])
        for (uint32_t target : linksOf(sections[i]))
          if (target < sections.size() && !keep[target]) keep[target] = changed = true;
  }
  // With six sections of which 3 and 4 are dropped, 0 to 2 keep their numbers and 5 becomes 3.
  // Dropped ones stay at 0, which no kept section asks for after the loop above.
  std::vector<uint32_t> newIndex(sections.size(), 0);
  uint32_t kept = 0;
  for (size_t i = 0; i < sections.size(); ++i)
    if (keep[i]) newIndex[i] = kept++;

  // The loaded part as it is; kept sections beyond it follow, each at its alignment.
  std::string out(elf.substr(0, loadedEnd));
  std::string table;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!keep[i]) continue;
    Section& s = sections[i];
    // A section that ends inside the loaded part was copied with it and keeps its offset.
    if (i != 0 && s.type != kShtNobits && s.type != 0 && endOf(s.offset, s.size) > loadedEnd) {
      // ELF allows 0 for "no alignment", which would divide by zero below; the upper limit bounds
      // the padding a single section can add.
      const uint64_t align = std::clamp<uint64_t>(rd<uint64_t>(s.rawHeader, 48), 1, 4096);
      out.resize((out.size() + align - 1) / align * align, '\0');
      wr<uint64_t>(s.rawHeader, 24, out.size());
      // Reads from the old place: `s.offset` is still the original, as only the raw header was
      // given the new one.
      out += bytesAt(s.offset, s.size);
    }
    const uint32_t link = rd<uint32_t>(s.rawHeader, 40);
    if (link != 0 && link < sections.size()) wr<uint32_t>(s.rawHeader, 40, newIndex[link]);
    const uint32_t info = rd<uint32_t>(s.rawHeader, 44);
    // The same condition as in linksOf, so that a plain count in this field is never renumbered.
    if (((flagsOf(s) & kShfInfoLink) || s.type == kShtRel || s.type == kShtRela) && info != 0 && info < sections.size())
      wr<uint32_t>(s.rawHeader, 44, newIndex[info]);
    table += s.rawHeader;
  }
  out.resize((out.size() + 7) / 8 * 8, '\0');
  // Must come before the table is appended, while the size of `out` is still the table's offset.
  wr<uint64_t>(out, 40, out.size());
  wr<uint16_t>(out, 60, uint16_t(kept));
  // Dropped sections may have stood before the name table, so its index is renumbered too.
  wr<uint16_t>(out, 62, uint16_t(newIndex[l.shstrndx]));
  out += table;
  return out;
}

} // namespace brn::image
