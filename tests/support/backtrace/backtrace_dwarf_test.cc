// The DWARF reader over the sections of clang-built ELF links in DWARF 2,
// 4, 5 and 64-bit DWARF 5, checked against llvm-symbolizer and
// llvm-dwarfdump; and over cut and corrupted sections.
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "support/backtrace/backtrace_internal.h"
#include "tests/support/backtrace/backtrace_test_support.h"

namespace {

// The order must match the DEBUG_* enumeration, since load_flavour reads index i from the file
// dw<flavour>.<section_files[i]>.
const char *const section_files[DEBUG_MAX] = {"info",        "line",     "abbrev",
                                              "ranges",      "str",      "addr",
                                              "str_offsets", "line_str", "rnglists"};

// Each section's bytes sit in their own vector, so a copy of the image is deep and a test can cut
// or corrupt that copy while the loaded original stays intact.
struct dwarf_image {
  std::vector<unsigned char> bytes[DEBUG_MAX];
  dwarf_sections sections() const {
    dwarf_sections s = {};
    for (int i = 0; i < DEBUG_MAX; ++i) {
      // An empty section goes to the reader as a null pointer with size 0. A missing fixture and
      // an empty one therefore both look like an absent section.
      s.data[i] = bytes[i].empty() ? nullptr : bytes[i].data();
      s.size[i] = bytes[i].size();
    }
    return s;
  }
};

// read_bytes gives an empty vector for a file it cannot open, so a flavour without some section
// still loads, with that section absent.
dwarf_image load_flavour(const std::string &flavour) {
  dwarf_image image;
  for (int i = 0; i < DEBUG_MAX; ++i)
    image.bytes[i] = read_bytes(fixture("dw" + flavour + "." + section_files[i]));
  return image;
}

// A state with just this image registered, or null after an error.
backtrace_state *register_image(const dwarf_image &image, bt_record *rec) {
  // The second argument 0 makes the state unthreaded. Errors raised while the state is created
  // also land in rec.
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, rec);
  backtrace_fileline_fn fileline = nullptr;
  dwarf_sections sections = image.sections();
  // With base address 0, lookups use the addresses as linked. The fileline function is only known
  // once the sections parse, so it goes into the state only on success.
  if (!backtrace_dwarf_add(state, 0, &sections, 0, nullptr, bt_record_error, rec,
                           &fileline, nullptr))
    return nullptr;
  state->fileline_fn = fileline;
  return state;
}

// Only frames are cleared. Errors and pcs keep piling up across lookups, so an error check after a
// loop sees the errors of every lookup.
std::vector<bt_frame> lookup(backtrace_state *state, uintptr_t pc, bt_record *rec) {
  rec->frames.clear();
  state->fileline_fn(state, pc, bt_record_frame, bt_record_error, rec);
  return rec->frames;
}

class DwarfFlavour : public testing::TestWithParam<const char *> {};

// Every byte of .text is used as a pc (step 1). The whole inlined chain returned for each pc must
// equal llvm-symbolizer's chain.
TEST_P(DwarfFlavour, AgreesWithLlvmSymbolizer) {
  std::string flavour = GetParam();
  dwarf_image image = load_flavour(flavour);
  ASSERT_FALSE(image.bytes[DEBUG_INFO].empty());
  bt_record rec;
  backtrace_state *state = register_image(image, &rec);
  ASSERT_NE(state, nullptr);
  std::string elf = fixture("dw" + flavour + ".elf");
  std::vector<uint64_t> pcs = code_addresses(elf, ".text", 1);
  ASSERT_GT(pcs.size(), 40u);
  std::vector<std::vector<bt_frame>> expected = symbolize(elf, pcs);
  ASSERT_EQ(expected.size(), pcs.size());
  int inlined = 0;
  for (size_t i = 0; i < pcs.size(); ++i) {
    SCOPED_TRACE(hex(pcs[i]));
    EXPECT_EQ(lookup(state, pcs[i], &rec), expected[i]);
    // More than two frames can only come from a pc inside inner, which is inlined into middle,
    // which is inlined into first.
    inlined += expected[i].size() > 2;
  }
  // The fixture has calls inlined two deep.
  EXPECT_GT(inlined, 0);
  EXPECT_TRUE(rec.errors.empty());
}

// The line of every row address is that of the last row at it.
TEST_P(DwarfFlavour, LinesAgreeWithLlvmDwarfdump) {
  std::string flavour = GetParam();
  dwarf_image image = load_flavour(flavour);
  bt_record rec;
  backtrace_state *state = register_image(image, &rec);
  ASSERT_NE(state, nullptr);
  std::istringstream in(command_output("/usr/bin/llvm-dwarfdump --debug-line " +
                                       fixture("dw" + flavour + ".elf")));
  std::map<uint64_t, int> last_line;
  std::string text;
  while (std::getline(in, text)) {
    // Only row lines start with an address. end_sequence rows mark the address just past a
    // sequence and give it no line.
    if (text.rfind("0x", 0) != 0 || text.find("end_sequence") != std::string::npos)
      continue;
    std::istringstream words(text);
    std::string address;
    int line;
    if (words >> address >> line)
      last_line[std::stoull(address, nullptr, 16)] = line;
  }
  ASSERT_GT(last_line.size(), 10u);
  for (auto &[address, line] : last_line) {
    SCOPED_TRACE(hex(address));
    std::vector<bt_frame> frames = lookup(state, address, &rec);
    ASSERT_FALSE(frames.empty());
    // Only the innermost frame is compared, since that is the frame whose location comes from the
    // line table.
    EXPECT_EQ(frames[0].line, line);
  }
}

TEST(DwarfReader, PcOutsideEveryUnitReportsNothingKnown) {
  dwarf_image image = load_flavour("4");
  bt_record rec;
  backtrace_state *state = register_image(image, &rec);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(lookup(state, 0x10, &rec), (std::vector<bt_frame>{{"??", "??", 0}}));
  EXPECT_EQ(lookup(state, UINTPTR_MAX, &rec), (std::vector<bt_frame>{{"??", "??", 0}}));
}

// All nine sections are empty: registration still succeeds with no units, lookups answer the
// unknown frame, and no error is reported.
TEST(DwarfReader, EmptyInfoSectionRegistersAnEmptyImage) {
  dwarf_image image;
  bt_record rec;
  backtrace_state *state = register_image(image, &rec);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(lookup(state, 0x201160, &rec), (std::vector<bt_frame>{{"??", "??", 0}}));
  EXPECT_TRUE(rec.errors.empty());
}

TEST(DwarfReader, BaseAddressShiftsEveryAnswer) {
  dwarf_image image = load_flavour("5");
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  backtrace_fileline_fn fileline = nullptr;
  dwarf_sections sections = image.sections();
  // The slide is added to every address of the image, so llvm-symbolizer's answer for pc is
  // expected at pc + slide.
  const uintptr_t slide = 0x5000000;
  ASSERT_TRUE(backtrace_dwarf_add(state, slide, &sections, 0, nullptr, bt_record_error,
                                  &rec, &fileline, nullptr));
  state->fileline_fn = fileline;
  std::string elf = fixture("dw5.elf");
  std::vector<uint64_t> pcs = code_addresses(elf, ".text", 8);
  std::vector<std::vector<bt_frame>> expected = symbolize(elf, pcs);
  for (size_t i = 0; i < pcs.size(); ++i)
    EXPECT_EQ(lookup(state, pcs[i] + slide, &rec), expected[i]) << hex(pcs[i]);
}

// A tiny hand-made unit: DWARF 4, one subprogram, a line program whose
// header has a line range and an operation count of 0.
std::vector<unsigned char> le32(uint32_t v) {
  // Little-endian byte order, as the hand-made sections need; for example 0x100 gives 00 01 00 00.
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

TEST(DwarfReader, ZeroLineRangeAndOperationCountDoNotTrap) {
  dwarf_image image;
  // abbrev 1: compile unit, no children: stmt_list data4, low_pc addr, high_pc data4
  image.bytes[DEBUG_ABBREV] = {1, 0x11, 0, 0x10, 0x06, 0x11, 0x01, 0x12, 0x06, 0, 0, 0};
  std::vector<unsigned char> body = {4, 0}; // version
  auto abbrev_off = le32(0);
  body.insert(body.end(), abbrev_off.begin(), abbrev_off.end()); // abbrev offset
  body.push_back(8);                                             // address size
  body.push_back(1);                                             // abbrev code
  auto stmt = le32(0);
  body.insert(body.end(), stmt.begin(), stmt.end());
  for (int i = 0; i < 8; ++i)
    body.push_back(i == 1 ? 0x10 : 0); // low_pc 0x1000
  // In DWARF 4, a high_pc given as a constant is a length from low_pc, so the unit covers 0x1000
  // up to 0x1100.
  auto len = le32(0x100);
  body.insert(body.end(), len.begin(), len.end());
  body.push_back(0);
  // The unit length counts only the bytes after itself: version, abbrev offset, address size and
  // the DIE bytes.
  auto unit_len = le32(body.size());
  image.bytes[DEBUG_INFO] = unit_len;
  image.bytes[DEBUG_INFO].insert(image.bytes[DEBUG_INFO].end(), body.begin(), body.end());

  // Line header v4 behind its version and length: min_insn 4, max_ops 0,
  // default_is_stmt, line_base -1, line_range 0, opcode_base 10, nine
  // operand counts, no directories, the file "a.c".
  std::vector<unsigned char> hdr = {4, 0, 1, 0xff, 0,   10,  0,   1, 1, 1, 1, 0,
                                    0, 0, 1, 0,    'a', '.', 'c', 0, 0, 0, 0, 0};
  std::vector<unsigned char> program = {0,  9, 2, 0, 0x10, 0,
                                        0,  0, 0, 0, 0, // set address 0x1000
                                        1,              // copy
                                        20,             // special opcode
                                        2,  3,          // advance pc 3
                                        8,              // const add pc
                                        1,              // copy
                                        0,  1, 1};      // end of sequence
  // The layout is version, then a header length that counts only hdr, then hdr, then the program.
  // The outer length prefix counts all of that.
  std::vector<unsigned char> unit_line = {4, 0};
  auto hdrlen = le32(hdr.size());
  unit_line.insert(unit_line.end(), hdrlen.begin(), hdrlen.end());
  unit_line.insert(unit_line.end(), hdr.begin(), hdr.end());
  unit_line.insert(unit_line.end(), program.begin(), program.end());
  auto line_len = le32(unit_line.size());
  image.bytes[DEBUG_LINE] = line_len;
  image.bytes[DEBUG_LINE].insert(image.bytes[DEBUG_LINE].end(), unit_line.begin(),
                                 unit_line.end());
  bt_record rec;
  backtrace_state *state = register_image(image, &rec);
  ASSERT_NE(state, nullptr);
  std::vector<bt_frame> frames = lookup(state, 0x1000, &rec);
  EXPECT_TRUE(rec.errors.empty());
  ASSERT_EQ(frames.size(), 1u);
  // With no quotient the special opcode stays at the address and adds the
  // whole adjusted opcode (10) to the line base.
  EXPECT_EQ(frames[0], (bt_frame{"??", "a.c", 10}));
}

// Every section cut short at many places, and every byte of the first
// bytes of each section corrupted: errors, never a crash.
TEST_P(DwarfFlavour, CutAndCorruptedSectionsFailCleanly) {
  {
    const char *flavour = GetParam();
    dwarf_image good = load_flavour(flavour);
    std::vector<uint64_t> pcs =
        code_addresses(fixture(std::string("dw") + flavour + ".elf"), ".text", 16);
    // A broken image may fail registration, in which case it must have reported an error. Or it
    // may register, in which case each lookup only has to return.
    auto exercise = [&](const dwarf_image &image) {
      bt_record rec;
      backtrace_state *state = register_image(image, &rec);
      if (!state) {
        EXPECT_FALSE(rec.errors.empty());
        return;
      }
      for (uint64_t pc : pcs)
        lookup(state, pc, &rec);
    };
    for (int s = 0; s < DEBUG_MAX; ++s) {
      size_t size = good.bytes[s].size();
      // The step is size / 24 + 1, which is at least 1. A 480-byte section is cut at 0, 21, …,
      // 462, and an empty section is not cut at all.
      for (size_t cut = 0; cut < size; cut += size / 24 + 1) {
        dwarf_image image = good;
        image.bytes[s].resize(cut);
        exercise(image);
      }
      // 0x80 and 0xff set the high bit, which in a LEB128 byte means that another byte follows.
      for (size_t at = 0; at < size && at < 48; ++at)
        for (unsigned char value : {0x00, 0x7f, 0x80, 0xff}) {
          dwarf_image image = good;
          image.bytes[s][at] = value;
          exercise(image);
        }
    }
  }
}

TEST(DwarfReader, UnknownVersionIsRefused) {
  dwarf_image image = load_flavour("4");
  // Byte 4 is the low byte of the 16-bit version, which follows the 32-bit unit length; 9 is a
  // version the reader refuses.
  image.bytes[DEBUG_INFO][4] = 9;
  bt_record rec;
  EXPECT_EQ(register_image(image, &rec), nullptr);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].first, "unrecognized DWARF version in .debug_info at 6");
  EXPECT_EQ(rec.errors[0].second, -1);
}

TEST(DwarfReader, AbbrevOffsetOutsideTheSectionIsRefused) {
  dwarf_image image = load_flavour("4");
  // Bytes 6 and 7 are the low half of the 32-bit abbrev offset, which follows the length and the
  // version. Setting them to 0xffff puts the offset past the end of .debug_abbrev.
  image.bytes[DEBUG_INFO][6] = 0xff;
  image.bytes[DEBUG_INFO][7] = 0xff;
  bt_record rec;
  EXPECT_EQ(register_image(image, &rec), nullptr);
  ASSERT_FALSE(rec.errors.empty());
  EXPECT_EQ(rec.errors[0].first, "abbrev offset out of range");
}

// Each value picks the fixtures dw<value>.elf and dw<value>.<section>.
INSTANTIATE_TEST_SUITE_P(Flavours, DwarfFlavour,
                         testing::Values("2", "4", "5", "5t", "64"));

} // namespace
