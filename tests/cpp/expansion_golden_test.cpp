// The expansion goldens: every file under tests/golden/MACRO/ is one
// invocation of MACRO, expanded through the C entry point and compared
// with the file's expansion and tokens sections.
//
// VELMORA_GOLDEN_UPDATE=1 rewrites the files with what the core writes
// today instead (a new case needs only its comment and input); read the
// diff of the files before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "abi/velmora_core.h"
#include "support/golden_file.h"
#include "text/host.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenRoot = fs::path(VELMORA_SOURCE_DIR) / "tests" / "golden";

struct Case {
  std::string macro;
  uint32_t id;
  fs::path path;
};

// Every golden file, by folder and name; a folder that names no macro is a
// case of its own that fails.
std::vector<Case> cases() {
  std::vector<Case> found;
  std::error_code error;
  for (const fs::directory_entry& folder : fs::directory_iterator(kGoldenRoot, error)) {
    const std::string name = folder.path().filename().string();
    const text::MacroName* macro = nullptr;
    for (const text::MacroName& f : text::kMacroNames)
      if (name == f.name) macro = &f;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error))
      if (file.path().extension() == ".txt")
        found.push_back({name, macro ? macro->id : UINT32_MAX, file.path()});
  }
  std::sort(found.begin(), found.end(),
            [](const Case& a, const Case& b) { return a.path < b.path; });
  return found;
}

std::string shown(const fs::path& path) {
  return fs::relative(path, fs::path(VELMORA_SOURCE_DIR)).string();
}

// How gtest names a case in its messages.
void PrintTo(const Case& c, std::ostream* out) { *out << shown(c.path); }

class ExpansionGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ExpansionGolden, MatchesTheFile) {
  const Case& c = GetParam();
  const std::string path = shown(c.path);
  ASSERT_NE(c.id, UINT32_MAX) << path << ": the folder `" << c.macro << "` names no macro";
  std::string text;
  {
    std::ifstream in(c.path, std::ios::binary);
    ASSERT_TRUE(in) << path << ": cannot be read";
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string problem;
  std::optional<GoldenFile> golden = parse_golden(text, problem);
  ASSERT_TRUE(golden) << path << ": " << problem;
  ASSERT_TRUE(c.id == VELMORA_TEST || !golden->args)
      << path << ": an `args` section is for the `test` attribute only";

  const text::AbiExpansion out =
      text::expand_through_abi(c.id, golden->args.value_or(""), golden->input);
  ASSERT_EQ(out.failure, "") << path;
  GoldenFile actual = *golden;
  actual.expansion = out.text;
  actual.tokens = out.tokens;
  if (!actual.tokens.empty() && actual.tokens.back() == '\n') actual.tokens.pop_back();
  const std::string want = render_golden(actual);
  if (want == text) return;

  const char* update = std::getenv("VELMORA_GOLDEN_UPDATE");
  if (update && std::string_view(update) == "1") {
    std::ofstream file(c.path, std::ios::binary | std::ios::trunc);
    file << want;
    ASSERT_TRUE(file.flush()) << path << ": cannot be written";
    std::cout << "updated " << path << "\n";
    return;
  }
  ADD_FAILURE() << path << ": the expansion differs from the golden file\n"
                << "--- " << path << " (expected)\n+++ the core's output (actual)\n"
                << unified_diff(text, want)
                << "(VELMORA_GOLDEN_UPDATE=1 rewrites the file with the actual output)";
}

// Test names from the paths: `select_biased/worked_example.txt` is
// `select_biased__worked_example`.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.macro + "__" + info.param.path.stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ExpansionGolden, ::testing::ValuesIn(cases()), case_name);

TEST(ExpansionGoldenFiles, EveryMacroHasCases) {
  const std::vector<Case> all = cases();
  for (const text::MacroName& f : text::kMacroNames) {
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Case& c) { return c.id == f.id; }))
        << "no golden files under " << shown(kGoldenRoot / f.name);
  }
}

}  // namespace
}  // namespace velmora
