// plots/assemble.cmake on a copy of plots/: each shipped script must hold
// its parts as plots/parts has them, so that the text both carry cannot
// drift apart, and writing them again mends a script whose copy is stale.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process.h"

namespace fs = std::filesystem;

namespace {

// A copy of plots/ in a new folder, beside the records its palette comes
// from (web/shared/roles.js, read by cmake/looks.cmake) and the headers its
// step and span come from (src/, read by cmake/run_constants.cmake): the
// copy's plots/.
std::string copy_plots()
{
    const fs::path root = make_temp_dir();
    const fs::path source = fs::path(TWINFLUX_PLOTS_DIR).parent_path();
    fs::copy(TWINFLUX_PLOTS_DIR, root / "plots", fs::copy_options::recursive);
    for (const char* file :
         {"cmake/looks.cmake", "web/shared/roles.js", "cmake/run_constants.cmake", "src/step.h", "src/run.h"}) {
        fs::create_directories((root / file).parent_path());
        fs::copy_file(source / file, root / file);
    }
    return (root / "plots").string();
}

struct Assembly {
    int status = 0;
    std::string said;  // its messages, each run of white space one space
};

// Runs the assembly in the copy: a check, or the scripts written again.
Assembly assemble(const std::string& dir, bool check)
{
    Assembly a;
    const std::string out = capture(shell_quote(TWINFLUX_CMAKE) + (check ? " -DCHECK=ON" : "") + " -P " +
                                        shell_quote(dir + "/assemble.cmake") + " 2>&1",
                                    &a.status);
    // CMake wraps its messages at some width.
    for (const char c : out) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank) {
            a.said += c;
        } else if (!a.said.empty() && a.said.back() != ' ') {
            a.said += ' ';
        }
    }
    return a;
}

struct Change {
    const char* name;
    const char* file;     // in plots/, changed in the copy
    const char* before;   // its text, once there
    const char* after;    // and what it becomes
    const char* said;     // what the check says, or "" for nothing wrong
    const char* script;   // after writing the scripts again, the one that
    const char* holds;    // holds this ("" when writing them fails)
};

const Change changes[] = {
    {"nothing", "setting.plt", "\n", "\n", "", "setting.plt", "\n"},
    {"a script's copy of a part", "setting2.plt", "  # trajectory 0\n", "  # trajectory zero\n",
     "plots/setting2.plt: its copy of parts/palette.plt is not plots/parts/palette.plt", "setting2.plt",
     "  # trajectory 0\n"},
    // The palette's lines are the records': a colour changed there goes into
    // both, and so does a role's gnuplot name. (The colours named in part:
    // the records alone write one whole.)
    {"a role's colour in the records", "../web/shared/roles.js", "\"colour\": \"#e078", "\"colour\": \"#d06a",
     "plots/setting.plt: its copy of parts/palette.plt is not plots/parts/palette.plt", "setting2.plt",
     "\norange = \"#d06a00\""},
    {"a role's gnuplot name in the records", "../web/shared/roles.js", "\"gnuplot\": \"orange\"", "\"gnuplot\": \"amber\"",
     "plots/setting.plt: its copy of parts/palette.plt is not plots/parts/palette.plt", "setting2.plt",
     "\namber = \"#e078"},
    // The grey a print gives a role is its colour's luma, in the palette's words.
    // (Trajectory 0's colour with its green taken out, named in part: the records alone write a colour whole.)
    {"a role's colour, in its grey", "../web/shared/roles.js", "\"colour\": \"#0060", "\"colour\": \"#0000",
     "plots/setting.plt: its copy of parts/palette.plt is not plots/parts/palette.plt", "setting.plt",
     "luma 5 %, 52 % and 13 %"},
    // The step and the span are the C++ headers': in a script's own lines and in its parts.
    {"the step in src/step.h", "../src/step.h", "h = 0.005;", "h = 0.004;",
     "plots/setting2.plt: its own lines are not what src/step.h and src/run.h make them", "setting2.plt",
     "\nSTEP = 0.004\n"},
    {"the span in src/run.h", "../src/run.h", "T_END = 70;", "T_END = 80;",
     "plots/setting2.plt: its copy of parts/animation.plt is not plots/parts/animation.plt", "setting2.plt",
     "N = int(80 / (2 * STEP) + 0.5)"},
    {"a step of a form not read", "../src/step.h", "h = 0.005;", "h = 1.0 / 200;",
     "src/step.h: h = 1.0 / 200 is no decimal number of a form read here", "setting2.plt", ""},
    {"an own line of a form not read", "setting2.plt", "\nSTEP = 0.005\n", "\nSTEP=0.005\n",
     "plots/setting2.plt: its own text holds \"STEP = @TWINFLUX_STEP@\" 0 times, not once", "setting2.plt", ""},
    {"a fact that is none", "parts/moments.plt", "\nAPART = 0.1\n", "\nAPART = @TWINFLUX_APART@\n",
     "plots/parts/moments.plt: @TWINFLUX_APART@ is no fact the assembly writes in", "setting2.plt", ""},
    {"a part both carry", "parts/picture_checks.plt", "\non_windows = ", "\n# new\non_windows = ",
     "plots/setting.plt: its copy of parts/picture_checks.plt is not plots/parts/picture_checks.plt",
     "setting2.plt", "\n# new\non_windows = "},
    // Indented as its markers are, but for empty lines.
    {"a part inside a block", "parts/animation_wait.plt", "\nfailure = ", "\n# new\n\nfailure = ",
     "plots/setting2.plt: its copy of parts/animation_wait.plt is not plots/parts/animation_wait.plt",
     "setting2.plt", "\n    # new\n\n    failure = "},
    {"a part no longer marked", "setting.plt", "# >>> parts/display_check.plt", "# >> parts/display_check.plt",
     "plots/setting.plt holds the parts (startup, palette, moments, picture_checks, window_place), where assemble.cmake "
     "lists (startup, palette, moments, picture_checks, display_check, window_place)",
     "setting.plt", ""},
    {"a part without its end", "setting2.plt", "# <<< parts/animation.plt", "# <<< parts/animations.plt",
     "plots/setting2.plt: \"# >>> parts/animation.plt\" has no \"# <<< parts/animation.plt", "setting2.plt", ""},
};

TEST(ScriptPartsTest, TheCheckFindsWhatDriftedAndWritingTheScriptsMendsIt)
{
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string dir = copy_plots();
        const std::string path = dir + "/" + c.file;
        std::string text = read_file(path);
        const std::size_t at = text.find(c.before);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.before).size(), c.after);
        write_file(path, text);
        const std::string first = read_file(dir + "/setting.plt");
        const std::string second = read_file(dir + "/setting2.plt");

        const Assembly check = assemble(dir, true);
        if (*c.said == '\0') {
            EXPECT_EQ(check.status, 0) << check.said;
        } else {
            EXPECT_NE(check.status, 0);
            EXPECT_NE(check.said.find(c.said), std::string::npos) << check.said;
        }
        EXPECT_EQ(read_file(dir + "/setting.plt"), first) << "a check writes nothing";
        EXPECT_EQ(read_file(dir + "/setting2.plt"), second) << "a check writes nothing";

        const Assembly written = assemble(dir, false);
        if (*c.holds == '\0') {
            EXPECT_NE(written.status, 0);
            EXPECT_NE(written.said.find(c.said), std::string::npos) << written.said;
            EXPECT_EQ(read_file(dir + "/setting.plt"), first) << "a failed assembly writes nothing";
            EXPECT_EQ(read_file(dir + "/setting2.plt"), second) << "a failed assembly writes nothing";
        } else {
            EXPECT_EQ(written.status, 0) << written.said;
            EXPECT_NE(read_file(dir + "/" + c.script).find(c.holds), std::string::npos);
            const Assembly again = assemble(dir, true);
            EXPECT_EQ(again.status, 0) << again.said;
        }
        if (fs::path(c.file).parent_path().empty() && *c.holds != '\0') {
            // Only a copy in the script changed: written again, the script is as shipped.
            EXPECT_EQ(read_file(path), read_file(fs::path(TWINFLUX_PLOTS_DIR) / c.file));
        }
        fs::remove_all(fs::path(dir).parent_path());
    }
}

} // namespace
