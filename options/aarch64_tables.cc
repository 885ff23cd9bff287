// The 64-bit Arm architectures, processors and architecture extensions.
#include "options/aarch64_common.h"

namespace {

// What "+NAME" turns on: the extension's bit and everything it needs.
// ORDER EXTENSIONS: the same sets appear in all_extensions below.
constexpr aarch64_feature_flags RNG = 0x8;
// FLAGM and CRC, like RNG, need nothing else, so each on set is only the extension's canonical bit
// from its all_extensions row.
constexpr aarch64_feature_flags FLAGM = 0x10;
constexpr aarch64_feature_flags CRC = 0x800;
// Worked from all_extensions: rdma's own bit 0x400, plus simd 0x80 and fp 0x40, gives 0x4c0.
constexpr aarch64_feature_flags RDMA = 0x4c0;
constexpr aarch64_feature_flags DOTPROD = 0x1c0;
constexpr aarch64_feature_flags SM4 = 0x2c0;
constexpr aarch64_feature_flags SHA2 = 0x10c0;
constexpr aarch64_feature_flags AES = 0x20c0;
// 0x70c0 is crypto 0x4000, aes 0x2000 and sha2 0x1000, plus simd and fp. So "+crypto" also turns
// on aes and sha2, and the extension-string code judges the crypto row by aes and sha2 alone.
constexpr aarch64_feature_flags CRYPTO = 0x70c0;
// sha3 0x8000 needs sha2 0x1000, and through it simd and fp, but not aes.
constexpr aarch64_feature_flags SHA3 = 0x90c0;
// fp16 0x10000 needs fp 0x40 but not simd.
constexpr aarch64_feature_flags FP16 = 0x10040;
constexpr aarch64_feature_flags FP16FML = 0x30040;
constexpr aarch64_feature_flags RCPC = 0x40000;
constexpr aarch64_feature_flags I8MM = 0x1000c0;
constexpr aarch64_feature_flags BF16 = 0x2000c0;
// sve 0x400000 brings fp16 0x10000 as well as simd and fp, so "+sve" also turns on fp16.
constexpr aarch64_feature_flags SVE = 0x4100c0;
// 0x64120c0 is sve2-aes 0x4000000, sve2 0x2000000, sve 0x400000, fp16 0x10000 and aes 0x2000, plus
// simd and fp.
constexpr aarch64_feature_flags SVE2_AES = 0x64120c0;
constexpr aarch64_feature_flags SVE2_BITPERM = 0xa4100c0;
// Built like SVE2_AES, but with sve2-sha3 0x10000000 and with sha3 0x8000 and sha2 0x1000 in place
// of aes.
constexpr aarch64_feature_flags SVE2_SHA3 = 0x124190c0;
constexpr aarch64_feature_flags SVE2_SM4 = 0x224102c0;
// From here to CSSC, each on set is only the extension's own bit.
constexpr aarch64_feature_flags MEMTAG = 0x80000000;
constexpr aarch64_feature_flags SB = 0x100000000;
constexpr aarch64_feature_flags SSBS = 0x400000000;
constexpr aarch64_feature_flags PROFILE = 0x800000000;
constexpr aarch64_feature_flags PAUTH = 0x2000000000;
constexpr aarch64_feature_flags CSSC = 0x80000000000;

// Each architecture's flags: its level bits and the extensions it implies.
constexpr aarch64_feature_flags V8A = 0x10000000000c0;
// Level bits 0x3000000000000 keep V8A's bit and add one. The low part 0xce0 is V8A's fp and simd
// plus lse 0x20, rdma 0x400 and crc 0x800.
constexpr aarch64_feature_flags V8_1A = 0x3000000000ce0;
// Only the level bits grow over V8_1A.
constexpr aarch64_feature_flags V8_2A = 0x7000000000ce0;
// Adds pauth 0x2000000000 and rcpc 0x40000 to V8_2A's extensions.
constexpr aarch64_feature_flags V8_3A = 0xf002000040ce0;
constexpr aarch64_feature_flags V8_4A = 0x1f002000060df0;
// Adds 0x700000000 to V8_4A: sb, predres and ssbs.
constexpr aarch64_feature_flags V8_5A = 0x3f002700060df0;
// Adds 0x300000 to V8_5A: i8mm and bf16.
constexpr aarch64_feature_flags V8_6A = 0x7f002700360df0;
constexpr aarch64_feature_flags V8_7A = 0xff002700360df0;
// Adds mops 0x40000000000.
constexpr aarch64_feature_flags V8_8A = 0x1ff042700360df0;
// Adds cssc 0x80000000000.
constexpr aarch64_feature_flags V8_9A = 0x3ff0c2700360df0;
// V8_4A's value with one more level bit, 0x400000000000000.
constexpr aarch64_feature_flags V8R = 0x41f002000060df0;
// V8_5A's value plus level bit 0x800000000000000 and sve2, sve and fp16 (0x2410000).
constexpr aarch64_feature_flags V9A = 0x83f002702470df0;
// V9A plus V8_6A's level bit, its own level bit, and i8mm and bf16.
constexpr aarch64_feature_flags V9_1A = 0x187f002702770df0;
constexpr aarch64_feature_flags V9_2A = 0x38ff002702770df0;
constexpr aarch64_feature_flags V9_3A = 0x79ff042702770df0;
constexpr aarch64_feature_flags V9_4A = 0xfbff0c2702770df0;

// Ids in the order of all_architectures' rows. aarch64_rewrite_selected_cpu finds a processor's
// architecture row by matching these ids.
enum : int32_t {
  ARCH_V8A,
  ARCH_V8_1A,
  ARCH_V8_2A,
  ARCH_V8_3A,
  ARCH_V8_4A,
  ARCH_V8_5A,
  ARCH_V8_6A,
  ARCH_V8_7A,
  ARCH_V8_8A,
  ARCH_V8_9A,
  ARCH_V8R,
  ARCH_V9A,
  ARCH_V9_1A,
  ARCH_V9_2A,
  ARCH_V9_3A,
  ARCH_V9_4A,
};
// Keeps AARCH64_NO_ARCH, the id of both tables' end rows, one past the last real id, so the end
// row of all_architectures never matches a real processor's architecture.
static_assert(ARCH_V9_4A + 1 == AARCH64_NO_ARCH, "one id per architecture row");

// Feature sets shared by families of processors.
constexpr aarch64_feature_flags V8A_CRC = V8A | CRC;
// crc is not in V8A, so processors that have it list it. CRYPTO brings aes, sha2, simd and fp.
constexpr aarch64_feature_flags V8A_CRYPTO = V8A | CRC | CRYPTO;
// Rewriting -mcpu=cortex-a55 gives "armv8.2-a+dotprod+fp16+rcpc", since those three bits are the
// only extension bits beyond V8_2A.
constexpr aarch64_feature_flags V8_2A_DOT = V8_2A | DOTPROD | FP16 | RCPC;
constexpr aarch64_feature_flags V8_2A_DOT_SSBS = V8_2A_DOT | SSBS;
constexpr aarch64_feature_flags V8_2A_DOT_PROFILE = V8_2A_DOT_SSBS | PROFILE;
constexpr aarch64_feature_flags V8_2A_OCTEONTX2 = V8_2A | CRYPTO | PROFILE;
// Rewriting neoverse-v1 gives "armv8.4-a+rng+i8mm+bf16+sve+ssbs+profile". fp16 is not named
// because sve, later in the table, is found first and covers it.
constexpr aarch64_feature_flags V8_4A_NEOVERSE_V1 =
    V8_4A | RNG | I8MM | BF16 | SVE | SSBS | PROFILE;
// With sha3 or sm4 as well, aes and sha2 are named apart rather than as
// "crypto" (whose own bit would then not come back from the rewriting).
constexpr aarch64_feature_flags V8_6A_AMPERE = V8_6A | RNG | AES | SHA2 | SHA3 | SM4;
// V9A already holds sve2, sve and fp16. Rewriting cortex-a710 therefore names only what lies
// beyond V9A: "armv9-a+i8mm+bf16+sve2-bitperm+memtag".
constexpr aarch64_feature_flags V9A_CORTEX = V9A | SVE2_BITPERM | MEMTAG | I8MM | BF16;
// V9A_CORTEX's set with rng and profile added.
constexpr aarch64_feature_flags V9A_NEOVERSE =
    V9A | I8MM | BF16 | SVE2_BITPERM | RNG | MEMTAG | PROFILE;

} // namespace

// clang-format off
const aarch64_arch_info all_architectures[] = {
    {ARCH_V8A, "armv8-a", V8A},
    {ARCH_V8_1A, "armv8.1-a", V8_1A},
    {ARCH_V8_2A, "armv8.2-a", V8_2A},
    {ARCH_V8_3A, "armv8.3-a", V8_3A},
    {ARCH_V8_4A, "armv8.4-a", V8_4A},
    {ARCH_V8_5A, "armv8.5-a", V8_5A},
    {ARCH_V8_6A, "armv8.6-a", V8_6A},
    {ARCH_V8_7A, "armv8.7-a", V8_7A},
    {ARCH_V8_8A, "armv8.8-a", V8_8A},
    {ARCH_V8_9A, "armv8.9-a", V8_9A},
    {ARCH_V8R, "armv8-r", V8R},
    {ARCH_V9A, "armv9-a", V9A},
    {ARCH_V9_1A, "armv9.1-a", V9_1A},
    {ARCH_V9_2A, "armv9.2-a", V9_2A},
    {ARCH_V9_3A, "armv9.3-a", V9_3A},
    {ARCH_V9_4A, "armv9.4-a", V9_4A},
    {AARCH64_NO_ARCH, "", 0},
};
// clang-format on

// A processor's flags are its architecture's plus the extensions it has
// beyond them, each with what it needs, so that rewriting -mcpu= and
// applying the result to the architecture gives the same flags back.
// Only cortex-a53, cortex-a76, apple-m1/m2/m3, neoverse-v1, cortex-r82,
// grace, generic and generic-armv9-a are fixed exactly; the other rows
// follow each processor's published architecture level and extensions and
// may need correcting against real hardware documentation.
const aarch64_processor_info all_cores[] = {
    {"cortex-a34", ARCH_V8A, V8A_CRC},
    {"cortex-a35", ARCH_V8A, V8A_CRC},
    {"cortex-a53", ARCH_V8A, V8A_CRC},
    {"cortex-a57", ARCH_V8A, V8A_CRC},
    {"cortex-a72", ARCH_V8A, V8A_CRC},
    {"cortex-a73", ARCH_V8A, V8A_CRC},
    {"thunderx", ARCH_V8A, V8A_CRYPTO},
    {"thunderxt88p1", ARCH_V8A, V8A_CRYPTO},
    {"thunderxt88", ARCH_V8A, V8A_CRYPTO},
    {"octeontx", ARCH_V8A, V8A_CRYPTO},
    {"octeontx81", ARCH_V8A, V8A_CRYPTO},
    {"octeontx83", ARCH_V8A, V8A_CRYPTO},
    {"thunderxt81", ARCH_V8A, V8A_CRYPTO},
    {"thunderxt83", ARCH_V8A, V8A_CRYPTO},
    {"ampere1", ARCH_V8_6A, V8_6A_AMPERE},
    {"ampere1a", ARCH_V8_6A, V8_6A_AMPERE | MEMTAG},
    {"ampere1b", ARCH_V8_7A, V8_7A | RNG | AES | SHA2 | SHA3 | SM4 | MEMTAG | CSSC},
    {"emag", ARCH_V8A, V8A_CRYPTO},
    {"xgene1", ARCH_V8A, V8A},
    {"falkor", ARCH_V8A, V8A_CRYPTO | RDMA},
    {"qdf24xx", ARCH_V8A, V8A_CRYPTO | RDMA},
    {"exynos-m1", ARCH_V8A, V8A_CRYPTO},
    {"phecda", ARCH_V8A, V8A_CRYPTO},
    {"thunderx2t99p1", ARCH_V8_1A, V8_1A | CRYPTO},
    {"vulcan", ARCH_V8_1A, V8_1A | CRYPTO},
    {"thunderx2t99", ARCH_V8_1A, V8_1A | CRYPTO},
    {"cortex-a55", ARCH_V8_2A, V8_2A_DOT},
    {"cortex-a75", ARCH_V8_2A, V8_2A_DOT},
    {"cortex-a76", ARCH_V8_2A, V8_2A_DOT},
    {"cortex-a76ae", ARCH_V8_2A, V8_2A_DOT | SSBS},
    {"cortex-a77", ARCH_V8_2A, V8_2A_DOT_SSBS},
    {"cortex-a78", ARCH_V8_2A, V8_2A_DOT_PROFILE},
    {"cortex-a78ae", ARCH_V8_2A, V8_2A_DOT_PROFILE},
    {"cortex-a78c", ARCH_V8_2A, V8_2A_DOT_PROFILE | PAUTH | FLAGM},
    {"cortex-a65", ARCH_V8_2A, V8_2A_DOT_SSBS},
    {"cortex-a65ae", ARCH_V8_2A, V8_2A_DOT_SSBS},
    {"cortex-x1", ARCH_V8_2A, V8_2A_DOT_PROFILE},
    {"cortex-x1c", ARCH_V8_2A, V8_2A_DOT_PROFILE | PAUTH},
    {"neoverse-n1", ARCH_V8_2A, V8_2A_DOT_PROFILE},
    {"ares", ARCH_V8_2A, V8_2A_DOT_PROFILE},
    {"neoverse-e1", ARCH_V8_2A, V8_2A_DOT_SSBS},
    {"octeontx2", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2t98", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2t96", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2t93", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2f95", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2f95n", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"octeontx2f95mm", ARCH_V8_2A, V8_2A_OCTEONTX2},
    {"a64fx", ARCH_V8_2A, V8_2A | FP16 | SVE},
    {"tsv110", ARCH_V8_2A, V8_2A | CRYPTO | FP16 | DOTPROD},
    {"thunderx3t110", ARCH_V8_3A, V8_3A | AES | SHA2 | SM4 | SHA3 | FP16FML},
    {"neoverse-v1", ARCH_V8_4A, V8_4A_NEOVERSE_V1},
    {"zeus", ARCH_V8_4A, V8_4A_NEOVERSE_V1},
    {"neoverse-512tvb", ARCH_V8_4A, V8_4A_NEOVERSE_V1},
    {"saphira", ARCH_V8_4A, V8_4A | CRYPTO},
    {"cortex-a57.cortex-a53", ARCH_V8A, V8A_CRC},
    {"cortex-a72.cortex-a53", ARCH_V8A, V8A_CRC},
    {"cortex-a73.cortex-a35", ARCH_V8A, V8A_CRC},
    {"cortex-a73.cortex-a53", ARCH_V8A, V8A_CRC},
    {"cortex-a75.cortex-a55", ARCH_V8_2A, V8_2A_DOT},
    {"cortex-a76.cortex-a55", ARCH_V8_2A, V8_2A_DOT},
    {"cortex-r82", ARCH_V8R, V8R},
    {"apple-a12", ARCH_V8_3A, V8_3A | CRYPTO | FP16},
    {"apple-m1", ARCH_V8_4A, V8_4A | FP16 | SB | SSBS},
    {"apple-m2", ARCH_V8_4A, V8_4A | FP16 | SB | SSBS | I8MM | BF16},
    {"apple-m3", ARCH_V8_4A, V8_4A | FP16 | SB | SSBS | I8MM | BF16},
    {"cortex-a510", ARCH_V9A, V9A_CORTEX},
    {"cortex-a520", ARCH_V9A, V9A_CORTEX},
    {"cortex-a710", ARCH_V9A, V9A_CORTEX},
    {"cortex-a715", ARCH_V9A, V9A_CORTEX},
    {"cortex-a720", ARCH_V9A, V9A_CORTEX | PROFILE},
    {"cortex-x2", ARCH_V9A, V9A_CORTEX},
    {"cortex-x3", ARCH_V9A, V9A_CORTEX},
    {"cortex-x4", ARCH_V9A, V9A_CORTEX | PROFILE},
    {"neoverse-n2", ARCH_V9A, V9A_NEOVERSE},
    {"cobalt-100", ARCH_V9A, V9A_NEOVERSE},
    {"neoverse-v2", ARCH_V9A, V9A_NEOVERSE},
    {"grace", ARCH_V9A,
     V9A | I8MM | BF16 | SVE2_AES | SVE2_BITPERM | SVE2_SHA3 | SVE2_SM4 | PROFILE},
    {"demeter", ARCH_V9A, V9A_NEOVERSE},
    {"generic", ARCH_V8A, V8A},
    {"generic-armv8-a", ARCH_V8A, V8A},
    {"generic-armv9-a", ARCH_V9A, V9A},
    {"generic", ARCH_V8A, V8A},
    {"", AARCH64_NO_ARCH, 0},
};

// In dependency order: an extension follows every extension it turns on.
// ORDER EXTENSIONS: the on sets are the constants above.
const aarch64_extension_info all_extensions[] = {
    {"rng", 0x8, RNG, 0x8},
    {"flagm", 0x10, FLAGM, 0x10},
    {"lse", 0x20, 0x20, 0x300000000020},
    {"fp", 0x40, 0x40, AARCH64_FL_FP_REGS},
    {"simd", 0x80, 0xc0, 0x3807fd0f380},
    {"dotprod", 0x100, DOTPROD, 0x100},
    {"sm4", 0x200, SM4, 0x20000200},
    {"rdma", 0x400, RDMA, 0x400},
    {"crc", 0x800, CRC, 0x800},
    {"sha2", 0x1000, SHA2, 0x1000d000},
    {"aes", 0x2000, AES, 0x4006000},
    {"crypto", 0x4000, CRYPTO, 0x3400f200},
    {"sha3", 0x8000, SHA3, 0x10008000},
    {"fp16", 0x10000, FP16, 0x3807fc30000},
    {"fp16fml", 0x20000, FP16FML, 0x20000},
    {"rcpc", 0x40000, RCPC, 0xc0000},
    {"rcpc3", 0x80000, 0xc0000, 0x80000},
    {"i8mm", 0x100000, I8MM, 0x100000},
    {"bf16", 0x200000, BF16, 0x38040200000},
    {"sve", 0x400000, SVE, 0x3807fc00000},
    {"f32mm", 0x800000, 0xc100c0, 0x800000},
    {"f64mm", 0x1000000, 0x14100c0, 0x1000000},
    {"sve2", 0x2000000, 0x24100c0, 0x3807e000000},
    {"sve2-aes", 0x4000000, SVE2_AES, 0x4000000},
    {"sve2-bitperm", 0x8000000, SVE2_BITPERM, 0x8000000},
    {"sve2-sha3", 0x10000000, SVE2_SHA3, 0x10000000},
    {"sve2-sm4", 0x20000000, SVE2_SM4, 0x20000000},
    {"sme", 0x40000000, 0x426100c0, 0x38040000000},
    {"memtag", 0x80000000, MEMTAG, 0x80000000},
    {"sb", 0x100000000, SB, 0x100000000},
    {"predres", 0x200000000, 0x200000000, 0x200000000},
    {"ssbs", 0x400000000, SSBS, 0x400000000},
    {"profile", 0x800000000, PROFILE, 0x800000000},
    {"tme", 0x1000000000, 0x1000000000, 0x1000000000},
    {"pauth", 0x2000000000, PAUTH, 0x2000000000},
    {"ls64", 0x4000000000, 0x4000000000, 0x4000000000},
    {"sme-f64f64", 0x8000000000, 0x80426100c0, 0x8000000000},
    {"sme-i16i64", 0x10000000000, 0x100426100c0, 0x10000000000},
    {"sme2", 0x20000000000, 0x200426100c0, 0x20000000000},
    {"mops", 0x40000000000, 0x40000000000, 0x40000000000},
    {"cssc", 0x80000000000, CSSC, 0x80000000000},
    {"lse128", 0x100000000000, 0x100000000020, 0x300000000000},
    {"d128", 0x200000000000, 0x300000000020, 0x200000000000},
    {"the", 0x400000000000, 0x400000000000, 0x400000000000},
    {"gcs", 0x800000000000, 0x800000000000, 0x800000000000},
    {nullptr, 0, 0, 0},
};
