// The Mach-O reader through the loaded-image layer, over arm64 images
// built here: lookups checked against llvm-symbolizer and llvm-nm, the
// universal and mismatched cases, and cut and corrupted images.
#include <cctype>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/platform/dyld_images_other.h"
#include "tests/support/backtrace/backtrace_test_support.h"
#include "tests/support/scratch_dir.h"

namespace {

const uintptr_t prog_slide = 0x7000;
const uintptr_t lib_slide = 0x30000000;

// A state that reads the given images at the first lookup.
struct image_list {
  std::vector<std::string> names;
  std::vector<dyld_image> images;
  image_list(std::vector<std::pair<std::string, uintptr_t>> list) {
    for (auto &[name, slide] : list)
      names.push_back(name);
    for (size_t i = 0; i < list.size(); ++i)
      images.push_back({names[i].c_str(), static_cast<intptr_t>(list[i].second)});
    dyld_images_install(images.data(), images.size());
  }
  ~image_list() { dyld_images_install(nullptr, 0); }
};

std::vector<bt_frame> pcinfo(backtrace_state *state, uintptr_t pc, bt_record *rec) {
  rec->frames.clear();
  backtrace_pcinfo(state, pc, bt_record_frame, bt_record_error, rec);
  return rec->frames;
}

void expect_symbolizer_answers(backtrace_state *state, const std::string &object,
                               uintptr_t slide, bt_record *rec) {
  std::vector<uint64_t> pcs = code_addresses(object, "__text");
  ASSERT_GT(pcs.size(), 10u);
  std::vector<std::vector<bt_frame>> expected = symbolize(object, pcs);
  ASSERT_EQ(expected.size(), pcs.size());
  int inlined = 0;
  for (size_t i = 0; i < pcs.size(); ++i) {
    SCOPED_TRACE(hex(pcs[i]));
    EXPECT_EQ(pcinfo(state, pcs[i] + slide, rec), expected[i]);
    inlined += expected[i].size() > 1;
  }
  EXPECT_GT(inlined, 0);
}

TEST(MachoImages, ExecutableAndDylibAgreeWithLlvmSymbolizer) {
  image_list list({{fixture("prog"), prog_slide}, {fixture("libdemo.dylib"), lib_slide}});
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  expect_symbolizer_answers(state, fixture("prog"), prog_slide, &rec);
  expect_symbolizer_answers(state, fixture("libdemo.dylib"), lib_slide, &rec);
  EXPECT_TRUE(rec.errors.empty());
}

// Only local symbols are entered; a pc is attributed to the last entered
// symbol at or before it, except past the last one of its table.
TEST(MachoImages, SymbolsAgreeWithLlvmNm) {
  image_list list({{fixture("prog"), prog_slide}});
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  std::vector<nm_symbol> all = nm_symbols(fixture("prog"));
  std::vector<nm_symbol> locals;
  for (auto &s : all)
    if (islower(static_cast<unsigned char>(s.type)))
      locals.push_back(s);
  ASSERT_GE(locals.size(), 3u);
  int named = 0;
  for (auto &s : all) {
    for (uint64_t pc : {s.address, s.address + 2}) {
      struct answer {
        std::string name;
        uintptr_t value;
      } got = {"<none>", 0};
      ASSERT_EQ(
          backtrace_syminfo(
              state, pc + prog_slide,
              [](void *data, uintptr_t, const char *name, uintptr_t value, uintptr_t) {
                *static_cast<answer *>(data) = {name ? name : "", value};
              },
              bt_record_error, &got),
          1);
      std::string expected;
      uintptr_t expected_value = 0;
      for (size_t i = 0; i + 1 < locals.size(); ++i)
        if (locals[i].address <= pc && pc < locals[i + 1].address) {
          expected = locals[i].name.substr(locals[i].name[0] == '_' ? 1 : 0);
          expected_value = locals[i].address + prog_slide;
        }
      EXPECT_EQ(got.name, expected) << s.name << " " << hex(pc);
      EXPECT_EQ(got.value, expected_value) << s.name;
      named += !expected.empty();
    }
  }
  EXPECT_GT(named, 0);
  EXPECT_TRUE(rec.errors.empty());
}

// A threaded state read by several threads at once, from its first use.
TEST(MachoImages, ThreadedStateAnswersEveryThreadAlike) {
  image_list list({{fixture("prog"), prog_slide}});
  std::vector<uint64_t> pcs = code_addresses(fixture("prog"), "__text", 8);
  std::vector<std::vector<bt_frame>> expected = symbolize(fixture("prog"), pcs);
  bt_record errors;
  backtrace_state *state = backtrace_create_state(nullptr, 1, bt_record_error, &errors);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      bt_record rec;
      for (size_t i = 0; i < pcs.size(); ++i) {
        size_t at = (i + t * pcs.size() / 4) % pcs.size();
        rec.frames.clear();
        backtrace_pcinfo(state, pcs[at] + prog_slide, bt_record_frame, bt_record_error,
                         &rec);
        mismatches[t] += rec.frames != expected[at] || !rec.errors.empty();
      }
    });
  for (auto &thread : threads)
    thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(MachoImages, UniversalFileReadsItsArm64Slice) {
  image_list list({{fixture("fat"), prog_slide}});
  bt_record rec;
  backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
  expect_symbolizer_answers(state, fixture("prog"), prog_slide, &rec);
  EXPECT_TRUE(rec.errors.empty());
}

struct quiet_case {
  const char *image;
  std::vector<std::pair<std::string, int>> errors;
};

// Images whose debug information cannot be had: each lookup reports
// "no debug info" (which the internal-error report keeps quiet) and
// nothing else but the reason the image was passed over.
TEST(MachoImages, ImagesWithoutUsableDebugInformation) {
  const std::pair<std::string, int> nodebug = {"no debug info in Mach-O executable", -1};
  // clang-format off
  const quiet_case cases[] = {
      {"nobundle", {nodebug}},
      {"mismatch", {nodebug}},
      {"fat_x86", {{"could not find executable in fat file", 0}, nodebug}},
      {"chain.o", {{"executable file is not an executable", 0}, nodebug}},
      {"dw4.info", {{"executable file is not in Mach-O format", 0}, nodebug}},
  };
  // clang-format on
  for (const quiet_case &c : cases) {
    SCOPED_TRACE(c.image);
    image_list list({{fixture(c.image), prog_slide}});
    bt_record rec;
    backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
    EXPECT_EQ(backtrace_pcinfo(state, 0x100000400 + prog_slide, bt_record_frame,
                               bt_record_error, &rec),
              0);
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_EQ(rec.errors, c.errors);
  }
}

TEST(MachoImages, BundleIsFoundBesideANameWithoutDirectory) {
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(BACKTRACE_FIXTURES);
  {
    image_list list({{"prog", prog_slide}});
    bt_record rec;
    backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
    uint64_t bottom = 0;
    for (auto &s : nm_symbols("prog"))
      if (s.name == "__ZN4demo6bottomEi")
        bottom = s.address;
    ASSERT_NE(bottom, 0u);
    std::vector<bt_frame> frames = pcinfo(state, bottom + prog_slide, &rec);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().function, "_ZN4demo6bottomEi");
  }
  std::filesystem::current_path(cwd);
}

// The offsets of every 32-bit word of the header and load commands.
std::vector<size_t> command_words(const std::vector<unsigned char> &bytes) {
  uint32_t sizeofcmds;
  memcpy(&sizeofcmds, bytes.data() + 20, 4);
  std::vector<size_t> words;
  for (size_t at = 0; at + 4 <= 32 + sizeofcmds && at + 4 <= bytes.size(); at += 4)
    words.push_back(at);
  return words;
}

// Each image is cut at many lengths and each word of its header and load
// commands is set to hostile values: the reader reports errors, never
// touches memory past the file (SIGBUS) or past a command.
class MachoCorruption : public testing::TestWithParam<const char *> {};

TEST_P(MachoCorruption, CutAndCorruptedImagesFailCleanly) {
  ScratchDir scratch;
  {
    const char *name = GetParam();
    SCOPED_TRACE(name);
    std::vector<unsigned char> good = read_bytes(fixture(name));
    ASSERT_GT(good.size(), 1000u);
    int variants = 0;
    auto exercise = [&](const std::vector<unsigned char> &bytes) {
      // A new file each time: truncating one that earlier states still
      // map would be slow.
      std::string path = scratch.path + "/image" + std::to_string(variants);
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
      }
      image_list list({{path, prog_slide}});
      bt_record rec;
      backtrace_state *state = backtrace_create_state(nullptr, 0, bt_record_error, &rec);
      for (uintptr_t pc : {0x100000388, 0x100000400, 0x100000790})
        backtrace_pcinfo(state, pc + prog_slide, bt_record_frame, bt_record_error, &rec);
      backtrace_syminfo(
          state, 0x100000800 + prog_slide,
          [](void *, uintptr_t, const char *, uintptr_t, uintptr_t) {}, bt_record_error,
          &rec);
      unlink(path.c_str());
      ++variants;
    };
    for (size_t cut = 0; cut < good.size(); cut += cut < 4096 ? 12 : 1021)
      exercise(std::vector<unsigned char>(good.begin(), good.begin() + cut));
    size_t base = 0;
    auto be32 = [&](size_t at) {
      return (uint32_t(good[at]) << 24) | (uint32_t(good[at + 1]) << 16) |
             (uint32_t(good[at + 2]) << 8) | good[at + 3];
    };
    if (good[0] == 0xca) // universal: corrupt the arm64 slice's commands
      for (size_t arch = 8; arch < 8 + 20 * be32(4); arch += 20)
        if (be32(arch) == 0x0100000c)
          base = be32(arch + 8);
    std::vector<unsigned char> slice(good.begin() + base, good.end());
    for (size_t at : command_words(slice))
      for (uint32_t value : {0xffffffffu, uint32_t(good.size()), 0u}) {
        std::vector<unsigned char> bytes = good;
        memcpy(bytes.data() + base + at, &value, 4);
        exercise(bytes);
      }
    if (base) // the universal header and its table
      for (size_t at = 0; at < 8 + 2 * 20; at += 4)
        for (uint32_t value : {0xffffffffu, 0x7ffffff0u, 0u}) {
          std::vector<unsigned char> bytes = good;
          memcpy(bytes.data() + at, &value, 4);
          exercise(bytes);
        }
    EXPECT_GT(variants, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, MachoCorruption,
                         testing::Values("prog.dSYM/Contents/Resources/DWARF/prog",
                                         "prog", "fat"));

} // namespace
