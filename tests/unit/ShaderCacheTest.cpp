// The shader cache's pure parts: the digest, the includes a key follows, the
// key itself, and the entry files with the ways they break.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/Sha256.hpp"
#include "base/World.hpp"
#include "rhi/ShaderCache.hpp"
#include "support/LogCapture.hpp"
#include "support/TempDir.hpp"

namespace ovra::rhi {
namespace {

// The digest as the lower-case hex in which the known values are written.
std::string hexOf(std::string_view text) {
  const Sha256::Digest digest = Sha256::of(text);
  return toHex(digest.data(), digest.size());
}

TEST(Sha256, KnownDigests) {
  // Padding adds one byte and an 8-byte length, so 56 bytes come to 65 and need a second 64-byte
  // block. The million bytes are exactly 15625 blocks, which leaves the padding a block of its
  // own.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(hexOf(text), digest) << text.size() << " bytes";
  }
  // Fed in pieces, the same digest.
  Sha256 pieces;
  // The empty piece in the middle must leave the state as it was; cases[1] is "abc" in one go.
  pieces.update("ab");
  pieces.update("");
  pieces.update("c");
  const Sha256::Digest digest = pieces.finish();
  EXPECT_EQ(toHex(digest.data(), digest.size()), cases[1].second);
}

TEST(ShaderIncludeNames, EveryIncludeLineInOrder) {
  // The scan goes by lines and does not evaluate conditions, so the include under #if 0 is listed
  // too. Blanks may stand before and after the #, and both quotes and angle brackets count. A name
  // without delimiters or without its closing quote is passed over.
  const std::string source = "#version 460\n"
                             "#include \"include/camera.glsl\"\n"
                             "  #  include   <include/lights.glsl>  // trailing\n"
                             "\t#include \"a b.glsl\"\n"
                             "// #include \"commented.glsl\"\n" // not an include line: starts with //
                             "#if 0\n#include \"skipped.glsl\"\n#endif\n"
                             "#include missing-quotes.glsl\n"
                             "#include \"unterminated\n"
                             "#included \"x\"\n" // another directive
                             "#include \"last.glsl\""; // no newline at the end
  const std::vector<std::string> expected = {"include/camera.glsl", "include/lights.glsl", "a b.glsl",
                                             "skipped.glsl", "last.glsl"};
  EXPECT_EQ(shaderIncludeNames(source), expected);
}

// Gives each test a fresh folder in which lit.frag.glsl includes light.glsl, which includes
// shadow.glsl. Tests edit these files and ask key() again; the includes are read from disk on each
// call.
class ShaderKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    mDir.write("shaders/lit.frag.glsl", kStage);
    std::filesystem::create_directories(mDir.path() / "shaders/include");
    mDir.write("shaders/include/light.glsl", "#include \"include/shadow.glsl\"\nvec3 light() { return vec3(1); }\n");
    mDir.write("shaders/include/shadow.glsl", "float shadow() { return 1.0; }\n");
    mDir.write("shaders/include/unused.glsl", "float unused;\n");
  }

  // The defaults are the base inputs, so a test can change one and keep the others. The stage's
  // source is passed as text, so an edit to it needs no write to disk.
  std::string key(std::string_view source = kStage, vk::ShaderStageFlagBits stage = vk::ShaderStageFlagBits::eFragment,
                  std::string_view options = "options", std::string_view compiler = "shaderc 1") {
    mPath = (mDir.path() / "shaders/lit.frag.glsl").string();
    const ShaderInfo info{.filePath = mPath, .stage = stage};
    return shaderCacheKey(info, source, {.options = options, .compiler = compiler});
  }

  static constexpr std::string_view kStage = "#version 460\n#include \"include/light.glsl\"\nvoid main() {}\n";
  test::TempDir mDir;
  std::string mPath;
};

TEST_F(ShaderKeyTest, EveryInputChangesTheKey) {
  const std::string base = key();
  // 64 characters are the 32 bytes of a SHA-256 digest in hex.
  ASSERT_EQ(base.size(), 64u);
  EXPECT_EQ(key(), base) << "the same inputs give the same key";
  // The file exists beside the included ones, so this shows that the key follows the include lines
  // and not the folder's contents.
  mDir.write("shaders/include/unused.glsl", "float unused2;\n");
  EXPECT_EQ(key(), base) << "a file nothing includes is not part of the key";

  struct Change {
    const char* what;
    std::function<std::string()> apply;
  };
  // The order matters: the first four change only arguments, while the last three edit files and
  // leave the edits in place for the next. Removing shadow.glsl must therefore come last.
  const Change changes[] = {
      {"source", [&] { return key(fmt::format("{}// edited\n", kStage)); }},
      {"stage", [&] { return key(kStage, vk::ShaderStageFlagBits::eVertex); }},
      {"options (a world constant)", [&] { return key(kStage, vk::ShaderStageFlagBits::eFragment, "options2"); }},
      {"compiler", [&] { return key(kStage, vk::ShaderStageFlagBits::eFragment, "options", "shaderc 2"); }},
      {"included file",
       [&] {
         mDir.write("shaders/include/light.glsl", "#include \"include/shadow.glsl\"\nvec3 light() { return vec3(2); }\n");
         return key();
       }},
      {"file included by an include",
       [&] {
         mDir.write("shaders/include/shadow.glsl", "float shadow() { return 0.5; }\n");
         return key();
       }},
      {"include removed",
       [&] {
         // A missing include still gives a key, and one that differs from those of both earlier
         // texts of the file.
         std::filesystem::remove(mDir.path() / "shaders/include/shadow.glsl");
         return key();
       }},
  };
  std::vector<std::string> seen = {base};
  for (const Change& change : changes) {
    const std::string changed = change.apply();
    // Compared with all earlier keys, not just the base, so two different changes cannot share a
    // key unnoticed.
    for (const std::string& earlier : seen) {
      EXPECT_NE(changed, earlier) << change.what;
    }
    seen.push_back(changed);
  }
}

TEST_F(ShaderKeyTest, AnIncludeLoopIsFollowedOnce) {
  // light.glsl includes itself before shadow.glsl. The walk must remember the files it has seen,
  // or it would not end, and must go on to the next include after the repeat.
  mDir.write("shaders/include/light.glsl", "#include \"include/light.glsl\"\n#include \"include/shadow.glsl\"\n");
  const std::string looped = key();
  EXPECT_EQ(looped.size(), 64u);
  mDir.write("shaders/include/shadow.glsl", "float shadow() { return 0.25; }\n");
  EXPECT_NE(key(), looped) << "the file after the loop is still keyed";
}

TEST(ShaderCompileOptions, CarryTheWorldConstantsAndTheStage) {
  const ShaderInfo vertex{.filePath = "a.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex};
  const ShaderInfo fragment{.filePath = "a.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment};
  const std::string text = shaderCompileOptionsText(vertex, "#version 460\n");
  // The options text is an input of the key. With each constant's -D definition in it, a changed
  // constant gives a new key although no shader file changed.
  for (const WorldShaderConstant& constant : kWorldShaderConstants) {
    EXPECT_NE(text.find(fmt::format("-D{}=", constant.name)), std::string::npos) << text;
  }
  EXPECT_NE(text, shaderCompileOptionsText(fragment, "#version 460\n"));
  EXPECT_NE(shaderCompilerIdentity().find("spirv"), std::string::npos);
}

// --- entry files ------------------------------------------------------------

const std::string kKey(64, 'a');
// Five words, so the payload is 20 bytes; that is the 20 in the length faults below. The first
// word is SPIR-V's magic number.
const std::vector<uint32_t> kCode = {0x07230203, 0x00010600, 0, 42, 7};

TEST(ShaderCacheEntry, RoundTrip) {
  const std::string bytes = encodeShaderCacheEntry(kKey, kCode);
  EXPECT_TRUE(bytes.starts_with(kShaderCacheMagic));
  const auto decoded = decodeShaderCacheEntry(bytes, kKey);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, kCode);
}

TEST(ShaderCacheEntry, BrokenFilesAreRefusedWithTheirFault) {
  const std::string good = encodeShaderCacheEntry(kKey, kCode);
  // The payload comes last in an entry, so all that stands before its 20 bytes is header.
  const size_t header = good.size() - kCode.size() * 4;
  // Flips the lowest bit of one byte in a copy, which is sure to change that byte and leaves the
  // length alone.
  const auto flipped = [&](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view fault;
  };
  // The offsets follow the entry's layout: 8 bytes of magic, the format at 8, the key from 16, and
  // the checksum right before the payload. A flipped format or key must be named as such and not
  // as a checksum fault. Cutting 3 bytes leaves 17 of the 20.
  const Case cases[] = {
      {"empty", "", "wrong magic"},
      {"another file", "#version 460\nvoid main() {}\n", "wrong magic"},
      {"magic only", good.substr(0, 8), "cut short"},
      {"header cut", good.substr(0, 40), "cut short"},
      {"header cut before the checksum", good.substr(0, header - 1), "cut short"},
      {"no payload", good.substr(0, header), "not the 20"},
      {"payload cut", good.substr(0, good.size() - 3), "not the 20"},
      {"a byte too many", good + "x", "not the 20"},
      {"format", flipped(8), "format"},
      {"key", flipped(16), "another key"},
      {"payload byte", flipped(good.size() - 1), "checksum"},
      {"checksum byte", flipped(header - 1), "checksum"},
      {"empty payload", encodeShaderCacheEntry(kKey, {}), "no SPIR-V"},
  };
  for (const Case& c : cases) {
    const auto decoded = decodeShaderCacheEntry(c.bytes, kKey);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_NE(decoded.error().find(c.fault), std::string::npos) << c.what << ": " << decoded.error();
  }
}

TEST(ShaderCacheFolder, StoresLoadsAndReplacesBrokenEntries) {
  const test::TempDir dir;
  ShaderCache cache(dir.path() / "cache");
  EXPECT_FALSE(cache.load(kKey)) << "nothing stored yet";
  cache.store(kKey, kCode);
  const auto path = cache.entryPath(kKey);
  EXPECT_EQ(path, dir.path() / "cache" / "shaders" / (kKey + ".spv"));
  ASSERT_TRUE(std::filesystem::exists(path));
  // Equal only when load returned a value, so this also checks that the entry was found.
  EXPECT_EQ(cache.load(kKey), kCode);
  EXPECT_EQ(cache.loadedCount(), 1);
  // No temporary file is left beside the entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

  // Leaves 18 of the payload's 20 bytes, as a write that was broken off might.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
  {
    const test::LogCapture log;
    // A broken entry counts as a miss, with one warning that names the file; the caller can
    // compile and store again.
    EXPECT_FALSE(cache.load(kKey));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_NE(lines[0].text.find(path.string()), std::string::npos) << lines[0].text;
  }
  cache.store(kKey, kCode);
  EXPECT_EQ(cache.load(kKey), kCode);
  // Two loads succeeded; the first miss and the broken entry are not counted.
  EXPECT_EQ(cache.loadedCount(), 2);
}

// Pipelines built side by side ask for the stages they share at the same
// time: one compiles, the others take its result, counted as from the cache.
TEST(ShaderCacheFolder, ConcurrentAsksForOneKeyCompileOnce) {
  const test::TempDir dir;
  ShaderCache cache(dir.path() / "cache");
  // Atomic because compile runs on the askers' threads.
  std::atomic<int> compiles{0};
  const auto compile = [&]() -> std::expected<std::vector<uint32_t>, std::string> {
    ++compiles;
    // Holds the first compile open long enough for the other askers to arrive while it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return kCode;
  };
  constexpr int kAsks = 4;
  // Sized before the threads start: each writes its own element and the vector does not grow, so
  // no lock is needed.
  std::vector<std::expected<std::vector<uint32_t>, std::string>> outcomes(kAsks);
  {
    // A jthread joins when it is destroyed, so the closing brace waits for all askers before the
    // outcomes are read.
    std::vector<std::jthread> askers;
    for (int i = 0; i < kAsks; ++i) {
      askers.emplace_back([&, i] { outcomes[i] = cache.loadOrCompile(kKey, compile); });
    }
  }
  EXPECT_EQ(compiles, 1);
  for (const auto& outcome : outcomes) {
    EXPECT_EQ(outcome, kCode);
  }
  EXPECT_EQ(cache.compiledCount(), 1);
  // Of the four asks one compiled, so the other three count as loaded.
  EXPECT_EQ(cache.loadedCount(), kAsks - 1);
  EXPECT_EQ(cache.loadOrCompile(kKey, compile), kCode) << "from the entry stored";
  EXPECT_EQ(compiles, 1);
}

TEST(ShaderCacheFolder, AnUnwritableFolderWarnsOnce) {
  const test::TempDir dir;
  // An ordinary file stands at the cache's path, so its folders cannot be created.
  const auto blocker = dir.write("cache", "a file where the folder should be");
  ShaderCache cache(blocker);
  const test::LogCapture log;
  cache.store(kKey, kCode);
  // Another key, so the silence comes from the cache having warned before and not from a key it
  // has seen.
  cache.store(std::string(64, 'b'), kCode);
  EXPECT_EQ(log.count(spdlog::level::warn), 1u);
  EXPECT_FALSE(cache.load(kKey));
}

} // namespace
} // namespace ovra::rhi
