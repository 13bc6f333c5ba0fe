// The pictures and the animation as files, drawn by the real gnuplot from
// the real table and from small fixtures, and their text forms. CI sets
// TWINFLUX_REQUIRE_GNUPLOT so that none of these can skip there.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "looks.h"
#include "pictures.h"
#include "process.h"
#include "servers.h"

namespace fs = std::filesystem;

namespace {

TEST_F(PictureTest, WithoutADisplayTheRunDrawsBothPicturesAndTheAnimationSilently)
{
    const std::string dir = plot_dir();
    const RunResult r = run_in(dir, {"DISPLAY", "WAYLAND_DISPLAY"});
    RecordProperty("no display", std::to_string(r.seconds) + " s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
}

// The pictures the README and docs/ show are the ones a run draws today, so
// that a change to the scripts cannot leave them describing an older run.
TEST_F(PictureTest, TheDocsPicturesAreTheOnesARunDraws)
{
    const std::string dir = plot_dir();
    const RunResult r = run_in(dir, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_EQ(r.status, 0) << r.err;
    // docs/parting.gif is the animation as gifsicle shrinks it: without
    // gifsicle a run keeps gd's larger GIF, the same frames (checked apart).
    const bool shrunk = missing({"gifsicle"}).empty() || std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr;
    for (const char* name : {"attractor.png", "parting.png", "parting.gif"}) {
        if (std::string(name) == "parting.gif" && !shrunk) {
            std::printf("docs/parting.gif not compared: gifsicle is not on PATH (Debian: gifsicle)\n");
            continue;
        }
        EXPECT_TRUE(read_file(dir + "/" + name) == read_file(std::string(TWINFLUX_PLOTS_DIR) + "/../docs/" + name))
            << "docs/" << name << " is not what a run draws; refresh it: ./run.sh && cp out/" << name << " docs/";
    }
    // The cost docs/speed.md cites is a run's of today's scripts: their
    // digests and the animation's bytes and frames as this run draws them.
    const std::string cost = read_file(std::string(TWINFLUX_PLOTS_DIR) + "/../docs/pictures-cost.txt");
    const std::string refresh = "; refresh it: bench/pictures.sh --record";
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        const std::string digest = capture("cd " + shell_quote(TWINFLUX_PLOTS_DIR) + " && sha256sum " + script);
        EXPECT_NE(cost.find(digest), std::string::npos) << "docs/pictures-cost.txt is not of today's " << script << refresh;
    }
    if (shrunk) {
        const std::string gif = read_file(dir + "/parting.gif");
        const std::string line = "parting.gif: " + std::to_string(gif.size()) + " bytes, " +
                                 std::to_string(read_gif(gif).frames) + " frames\n";
        EXPECT_NE(cost.find(line), std::string::npos) << line << "is not in docs/pictures-cost.txt" << refresh;
    }
}

// In every frame the dots, rings and trails keep off the caption and the
// legend's together entry (the start's ring once sat on "this colour below").
TEST_F(PictureTest, TheMovingDotsKeepOffTheCaptionAndTheLegend)
{
    const Drawn drawn = draw("-e animation=1 setting2.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    expect_animation(drawn.dir + "/parting.gif");
    for (const auto& [what, box] : {std::pair{"the caption", "680x68+0+0"}, {"the together entry", "250x20+425+302"}}) {
        // One line per frame that holds a dot's or a ring's colour there.
        const std::string found = capture("convert " + shell_quote(drawn.dir + "/parting.gif") + " -coalesce -crop " + box +
                                          " +repage -format '%s: %c\\n' histogram:info: | grep -i -e '" + std::string(PICTURES_TRAJECTORY_1 + 1) +
                                          "' -e '" + (PICTURES_TRAJECTORY_0 + 1) + "'");
        EXPECT_EQ(found, "") << what;
    }
}

// The share of a box's pixels (WxH+X+Y) that are this colour, give or take
// the edges' smoothing.
double share_of(const std::string& png, const char* box, const char* colour, const char* fuzz = "12%")
{
    return std::atof(capture("convert " + shell_quote(png) + " -crop " + box + " +repage -fuzz " + fuzz + " -fill black -opaque '" +
                             colour + "' -fill white +opaque black -negate -format '%[fx:mean]' info:")
                         .c_str());
}

struct Ink {
    const char* where;
    const char* box;     // in parting.png's upper panel
    const char* colour;
    bool shows;
};

// Until they part, the two are one line in the together colour, not one
// trajectory drawn over the other; from then on each shows in its own.
TEST_F(PictureTest, BothTrajectoriesShowInParting_pngsUpperPanelBeforeAndAfterTheParting)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting2.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const std::string png = drawn.dir + "/parting.png";
    // t from about 1 to 22, x from 13 to -17; t from 43 to 69, below the key.
    const Ink cases[] = {
        {"together, before", "290x200+200+180", PICTURES_TOGETHER, true},
        {"trajectory 1 alone, before", "290x200+200+180", PICTURES_TRAJECTORY_1, false},
        {"trajectory 0 alone, before", "290x200+200+180", PICTURES_TRAJECTORY_0, false},
        {"trajectory 0, after", "360x260+780+120", PICTURES_TRAJECTORY_0, true},
        {"trajectory 1, after", "360x260+780+120", PICTURES_TRAJECTORY_1, true},
        {"together, after", "360x260+780+120", PICTURES_TOGETHER, false},
    };
    for (const Ink& c : cases) {
        const double share = share_of(png, c.box, c.colour);
        if (c.shows) {
            EXPECT_GT(share, 0.01) << c.where;
        } else {
            EXPECT_LT(share, 0.002) << c.where;
        }
    }
}

// One line per frame: "delay|time's words|distance's words|moments marked".
std::vector<std::vector<std::string>> animation_captions(const std::string& dir, Gif* gif)
{
    int status = 0;
    gnuplot_in(dir, "-e 'animation=1; caption_log=\"captions.txt\"' setting2.plt 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    *gif = read_gif(read_file(dir + "/parting.gif"));
    std::vector<std::vector<std::string>> frames;
    std::istringstream in(read_file(dir + "/captions.txt"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) {
            fields.push_back(field);
        }
        frames.push_back(fields);
    }
    return frames;
}

// The animation opens on the start itself, and holds on each moment that
// parting.png marks, with its words, ringed in the strip from then on.
TEST_F(PictureTest, TheAnimationOpensAtTheStartAndHoldsOnEachMoment)
{
    const std::string dir = plot_dir();
    Gif gif;
    const auto frames = animation_captions(dir, &gif);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(gif.frames));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ASSERT_EQ(frames[f].size(), 4u) << f;
        EXPECT_EQ(std::to_string(gif.delays[f]), frames[f][0]) << "frame " << f;
    }
    EXPECT_EQ(frames.front(), (std::vector<std::string>{"200", "t = 0, the start",
                                                        "apart by 0.000001 in y, the starts' difference", "0"}));
    std::vector<std::vector<std::string>> held;
    for (std::size_t f = 1; f + 1 < frames.size(); ++f) {
        if (std::atoi(frames[f][0].c_str()) >= 50) {
            held.push_back(frames[f]);
        }
    }
    EXPECT_EQ(held, (std::vector<std::vector<std::string>>{
                        {"100", "t = 18.425: apart by 0.001 for the first time",
                         "apart by 0.00103 in y, under 1 % of the attractor's extent in y", "1"},
                        {"100", "t = 23.925: apart by 1 for the first time",
                         "apart by 1.03 in y, 2 % of the attractor's extent in y", "2"},
                    }));
    EXPECT_EQ(frames.back()[0], "300");
    EXPECT_EQ(frames.back()[3], "2");
}

// A run costs the run at most a second per script; the limit only
// catches a run that waits for good.
const double RUN_LIMIT = 60;

// A caption's time: "t = 0, the start", "t = 2.00", "t = 18.425: apart by ...".
double caption_time(const std::string& words)
{
    return words.rfind("t = ", 0) == 0 ? std::atof(words.c_str() + 4) : -1;
}

struct Stretch {
    const char* story;
    int frames;
    unsigned delay;       // of each frame but the last, in 1/100 s
    unsigned last_delay;  // of the last
    double to;            // the time of the last
};

// The pacing docs/pictures.md gives, frame by frame from the GIF itself:
// each stretch of time in its frames, evenly spread, at its own delay.
TEST_F(PictureTest, TheAnimationsFramesFollowTheStorysPace)
{
    const std::string dir = plot_dir();
    Gif gif;
    const auto frames = animation_captions(dir, &gif);
    const Stretch stretches[] = {
        {"the start, held", 1, 200, 200, 0},
        {"the years together, quickly", 8, 25, 25, 16},
        {"to the first moment, held on it", 5, 12, 100, 18.425},
        {"the parting, slowly, held on the second moment", 28, 10, 100, 23.925},
        {"apart, evenly to the end, held there", 31, 15, 300, 70},
    };
    ASSERT_EQ(frames.size(), gif.delays.size());
    std::size_t f = 0;
    double from = 0;
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.story);
        ASSERT_LE(f + static_cast<std::size_t>(s.frames), gif.delays.size());
        for (int k = 1; k <= s.frames; ++k, ++f) {
            EXPECT_EQ(gif.delays[f], k == s.frames ? s.last_delay : s.delay) << "frame " << f;
            // The frames' times are the time fields of the rows drawn, every other
            // row: the nearest entry (0.01 apart) is one step before its time.
            EXPECT_NEAR(caption_time(frames[f][1]), from + (s.to - from) * k / s.frames, 0.0101) << "frame " << f;
        }
        from = s.to;
    }
    EXPECT_EQ(f, gif.delays.size());
}

// gd's GIF gives each frame its own colours and redraws it whole; gifsicle,
// where it is on PATH, shrinks it to at most 250 KB without changing a pixel
// of a frame or a delay. One missing, failing, stopped or writing nothing
// leaves gd's GIF byte for byte, and no file of its own behind.
TEST_F(PictureTest, GifsicleShrinksTheAnimationAndNeverCutsIt)
{
    const auto where = [](const std::string& tool) {
        std::string found = capture("command -v " + tool);
        return found.substr(0, found.find('\n'));
    };
    const std::string real = where("gifsicle");
    struct Case {
        const char* what;
        const char* standin;  // the stand-in gifsicle's script; nullptr: the real one; "": none
    };
    const Case cases[] = {
        {"no gifsicle on PATH", ""},
        {"the real gifsicle", nullptr},
        {"a gifsicle that fails halfway", "#!/bin/sh\nfor a; do out=$a; done; head -c 1000 parting.gif >\"$out\"; exit 1\n"},
        {"a gifsicle that writes nothing", "#!/bin/sh\nexit 0\n"},
        {"a gifsicle killed halfway", "#!/bin/sh\nfor a; do out=$a; done; head -c 1000 parting.gif >\"$out\"; kill -9 $$\n"},
    };
    const std::string dir = plot_dir();
    std::string gd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.standin == nullptr && real.empty()) {
            if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
                ADD_FAILURE() << "gifsicle is required here but not on PATH";
            }
            continue;
        }
        // PATH holds gnuplot, the tools the animation's commands use, and this case's gifsicle.
        const std::string bin = make_temp_dir();
        for (const char* tool : {"gnuplot", "tr", "mv", "rm", "head"}) {
            fs::create_symlink(where(tool), bin + "/" + tool);
        }
        if (c.standin == nullptr) {
            fs::create_symlink(real, bin + "/gifsicle");
        } else if (*c.standin != '\0') {
            write_file(bin + "/gifsicle", c.standin);
            fs::permissions(bin + "/gifsicle", fs::perms::owner_all);
        }
        fs::remove(dir + "/parting.gif");
        int status = 0;
        capture("cd " + shell_quote(dir) + " && PATH=" + shell_quote(bin) + " gnuplot -e animation=1 setting2.plt 2>/dev/null",
                &status);
        fs::remove_all(bin);
        EXPECT_EQ(status, 0);
        const std::string gif = read_file(dir + "/parting.gif");
        expect_animation(dir + "/parting.gif");
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().filename().string().find("parting.gif."), std::string::npos) << entry.path();
        }
        if (gd.empty()) {
            gd = gif;
            RecordProperty("gd's bytes", std::to_string(gd.size()));
        } else if (c.standin != nullptr) {
            EXPECT_TRUE(gif == gd) << "not gd's GIF: " << gif.size() << " bytes, gd's " << gd.size();
        } else {
            RecordProperty("gifsicle's bytes", std::to_string(gif.size()));
            EXPECT_LE(gif.size(), 250000u);
            EXPECT_EQ(read_gif(gif).delays, read_gif(gd).delays);
            write_file(dir + "/gd.gif", gd);
            const auto frames = [&](const std::string& name) {
                return capture("convert " + shell_quote(dir + "/" + name) + " -coalesce rgb:- | md5sum");
            };
            EXPECT_EQ(frames("parting.gif"), frames("gd.gif"));
            fs::remove(dir + "/gd.gif");
        }
    }
}

struct Caption {
    std::size_t frame;
    const char* distance;
    const char* marks;  // the moments ringed in the strip
};

// The table's rows as numbers: the time field, then both states.
std::vector<std::array<double, 7>> table_rows(const std::string& path)
{
    std::vector<std::array<double, 7>> rows;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        std::array<double, 7> row{};
        std::istringstream fields(line);
        for (double& v : row) {
            fields >> v;
        }
        rows.push_back(row);
    }
    return rows;
}

// A frame's distance words, recomputed from the row its caption names: the
// largest difference of a coordinate in three significant digits (or the
// table's last digit), against trajectory 0's extent in the same coordinate
// over the rows the animation reads (every other one, from row 1).
std::string distance_words(const std::vector<std::array<double, 7>>& rows, double t)
{
    const std::size_t r = static_cast<std::size_t>(std::lround(t / 0.005));
    double lo[3] = {1e9, 1e9, 1e9};
    double hi[3] = {-1e9, -1e9, -1e9};
    for (std::size_t k = 1; k < rows.size(); k += 2) {
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], rows[k][1 + c]);
            hi[c] = std::max(hi[c], rows[k][1 + c]);
        }
    }
    std::size_t widest = 0;
    double d = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const double e = std::fabs(rows[r][4 + c] - rows[r][1 + c]);
        if (e > d + 1e-12) {
            d = e;
            widest = c;
        }
    }
    if (d <= 5.5e-6) {
        return "apart by 0.000005 or less, the table's last digit";
    }
    const int places = std::max(0, std::min(6, 2 - static_cast<int>(std::floor(std::log10(d)))));
    const double share = d / (hi[widest] - lo[widest]);
    char distance[64];
    char part[32];
    std::snprintf(distance, sizeof distance, "%.*f", places, d);
    if (share >= 0.01) {
        std::snprintf(part, sizeof part, "%.0f %%", 100 * share);
    } else {
        std::snprintf(part, sizeof part, "under 1 %%");
    }
    const char axis = "xyz"[widest];
    return std::string("apart by ") + distance + " in " + axis + ", " + part + " of the attractor's extent in " + axis;
}

// The distance in three significant digits, or the table's last digit, and
// its share of the same coordinate's extent: a few frames as words, and every
// frame recomputed from the table's row of its caption's time, which is the
// row's own time field.
TEST_F(PictureTest, TheAnimationsCaptionsGiveTheDistanceInItsDigits)
{
    const std::string dir = plot_dir();
    Gif gif;
    const auto frames = animation_captions(dir, &gif);
    const Caption cases[] = {
        {1, "apart by 0.000005 or less, the table's last digit", "0"},
        {8, "apart by 0.000028 in y, under 1 % of the attractor's extent in y", "0"},
        {15, "apart by 0.00482 in y, under 1 % of the attractor's extent in y", "1"},
        {44, "apart by 2.38 in z, 5 % of the attractor's extent in z", "2"},
        {72, "apart by 25.0 in z, 53 % of the attractor's extent in z", "2"},
    };
    ASSERT_EQ(frames.size(), 73u);
    for (const Caption& c : cases) {
        ASSERT_EQ(frames[c.frame].size(), 4u);
        EXPECT_EQ(frames[c.frame][2], c.distance) << "frame " << c.frame << ", " << frames[c.frame][1];
        EXPECT_EQ(frames[c.frame][3], c.marks) << "frame " << c.frame << ", " << frames[c.frame][1];
    }
    const auto rows = table_rows(dir + "/Twinflux.dat");
    ASSERT_EQ(rows.size(), 14000u);
    // The last frame says how it ended, from the table: apart since the parting.
    EXPECT_EQ(frames.back()[1], "t = 69.995, the end: from t = 23.68 never again under 0.1 apart");
    for (std::size_t f = 1; f < frames.size(); ++f) {
        const double t = caption_time(frames[f][1]);
        ASSERT_GE(t, 0) << frames[f][1];
        // Every time a row's own, an odd multiple of the step (the moments' rows are too).
        EXPECT_EQ(std::lround(t / 0.005) % 2, 1) << "frame " << f << ": " << frames[f][1];
        EXPECT_EQ(frames[f][2], distance_words(rows, t)) << "frame " << f << ", " << frames[f][1];
    }
}

// The animation's frames as a viewer sees them (gifsicle's frames hold only
// what changed), each as RGB bytes, and where the table's numbers fall in
// them: the attractor's panel (h -31 to 32, v -2 to 47 over x 10 to 670, y
// 70 to 300) and the strips (t 0 to 70 over x 92 to 666; x -22 to 22 over
// y 350 to 428; log10 of the separation -7 to 1.7 over y 440 to 574).
struct Frames {
    static constexpr int w = 680, h = 600;
    std::string rgb;
    std::size_t count() const { return rgb.size() / (3u * w * h); }
    // Whether the pixel is this colour exactly (a GIF's colours are).
    bool is(std::size_t f, int x, int y, unsigned colour) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return false;
        }
        const std::size_t at = 3 * (f * w * h + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x));
        const auto c = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(rgb[at + k])); };
        return (c(0) << 16 | c(1) << 8 | c(2)) == colour;
    }
    // The pixels of this colour in the box from (x0, y0) to (x1, y1), both included.
    int count_in(std::size_t f, int x0, int y0, int x1, int y1, unsigned colour) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                n += is(f, x, y, colour);
            }
        }
        return n;
    }
};

Frames animation_frames(const std::string& gif)
{
    Frames frames{capture("convert " + shell_quote(gif) + " -coalesce rgb:-")};
    EXPECT_EQ(frames.rgb.size() % (3u * Frames::w * Frames::h), 0u);
    return frames;
}

// A "#rrggbb" colour of the records as the number the frames' pixels are compared with.
constexpr unsigned rgb_of(const char* hex)
{
    unsigned v = 0;
    for (int i = 1; i <= 6; ++i) {
        const char c = hex[i];
        v = 16 * v + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}
const unsigned BLUE = rgb_of(PICTURES_TRAJECTORY_0), ORANGE = rgb_of(PICTURES_TRAJECTORY_1),
               TOGETHER = rgb_of(PICTURES_TOGETHER), BLACK = rgb_of(PICTURES_RINGS);

int strip_column(double t) { return static_cast<int>(std::lround(92 + 574 * t / 70)); }
int x_strip_row(double x) { return static_cast<int>(std::lround(350 + 78 * (22 - x) / 44)); }
int separation_row(double log_d) { return static_cast<int>(std::lround(440 + 134 * (1.7 - log_d) / 8.7)); }

// Trajectory k's state in a table row, where the attractor's panel draws it.
std::pair<int, int> panel_pixel(const std::array<double, 7>& row, std::size_t k)
{
    const double x = row[1 + 3 * k], y = row[2 + 3 * k], z = row[3 + 3 * k];
    const double cz = std::cos(38 * M_PI / 180), sz = std::sin(38 * M_PI / 180);
    const double cx = std::cos(68 * M_PI / 180), sx = std::sin(68 * M_PI / 180);
    const double h = x * cz + y * sz, v = (y * cz - x * sz) * cx + z * sx;
    return {static_cast<int>(std::lround(10 + 660 * (h + 31) / 63)), static_cast<int>(std::lround(70 + 230 * (47 - v) / 49))};
}

// The animation's last frame: the x strip one line in the together colour
// up to the parting at t = 23.68, then blue and orange, each column drawing
// the highest and lowest x of its rows (every oscillation at its height, not
// a saw-tooth of samples); the strips tall enough to read (15 pixels a
// decade); below, the band of rounding up to 5.5e-6 on the strip's scale.
TEST_F(PictureTest, TheAnimationsStripsPartWhereTheTrajectoriesDo)
{
    const Drawn drawn = draw("-e animation=1 setting2.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const Frames frames = animation_frames(drawn.dir + "/parting.gif");
    ASSERT_EQ(frames.count(), 73u);
    const std::size_t last = frames.count() - 1;
    struct Ink {
        const char* where;
        double from, to;  // times
        unsigned colour;
        bool shows;
    };
    const Ink cases[] = {
        {"together, before", 3, 23, TOGETHER, true},
        {"trajectory 0, before", 3, 23, BLUE, false},
        {"trajectory 1, before", 3, 23, ORANGE, false},
        {"trajectory 0, after", 24.5, 40, BLUE, true},
        {"trajectory 1, after", 24.5, 40, ORANGE, true},
        {"together, after", 24.5, 40, TOGETHER, false},
    };
    for (const Ink& c : cases) {
        const int n = frames.count_in(last, strip_column(c.from), 351, strip_column(c.to), 427, c.colour);
        if (c.shows) {
            EXPECT_GT(n, 200) << c.where;
        } else {
            EXPECT_EQ(n, 0) << c.where;
        }
    }
    // Each column's blue reaches trajectory 0's highest and lowest x over
    // the rows it spans (from t = 25 to 65), to a pixel or two.
    const auto rows = table_rows(drawn.dir + "/Twinflux.dat");
    ASSERT_EQ(rows.size(), 14000u);
    int columns = 0, reached = 0;
    for (int col = strip_column(25); col < strip_column(65); ++col) {
        double lo = 1e9, hi = -1e9;
        for (const auto& row : rows) {
            if (strip_column(row[0]) == col) {
                lo = std::min(lo, row[1]);
                hi = std::max(hi, row[1]);
            }
        }
        int top = 1000, bottom = -1;
        for (int y = 345; y <= 433; ++y) {
            for (int x = col - 1; x <= col + 1; ++x) {
                if (frames.is(last, x, y, BLUE)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ++columns;
        reached += top <= x_strip_row(hi) + 2 && bottom >= x_strip_row(lo) - 2;
    }
    EXPECT_GE(reached, columns * 95 / 100) << reached << " of " << columns << " columns reach their rows' extremes";
    // Strips tall enough to read: the rings at 0.001 and 1 three decades
    // apart, at least 15 pixels a decade; x's curves over 55 pixels.
    const auto ring_row = [&](double t) {
        long sum = 0, n = 0;
        for (int y = 440; y <= 574; ++y) {
            for (int x = strip_column(t) - 9; x <= strip_column(t) + 9; ++x) {
                if (frames.is(last, x, y, BLACK)) {
                    sum += y;
                    ++n;
                }
            }
        }
        return n == 0 ? -1.0 : static_cast<double>(sum) / static_cast<double>(n);
    };
    EXPECT_GE(ring_row(18.425) - ring_row(23.925), 3 * 15);
    EXPECT_NEAR(ring_row(18.425), separation_row(-3), 2);
    EXPECT_NEAR(ring_row(23.925), separation_row(0), 2);
    int x_top = 1000, x_bottom = -1;
    for (int y = 340; y <= 440; ++y) {
        for (int x = strip_column(1); x <= strip_column(69); ++x) {
            if (frames.is(last, x, y, BLUE) || frames.is(last, x, y, ORANGE) || frames.is(last, x, y, TOGETHER)) {
                x_top = std::min(x_top, y);
                x_bottom = std::max(x_bottom, y);
            }
        }
    }
    EXPECT_GE(x_bottom - x_top, 55);
    // The band's height in a column clear of its words, and no border on it.
    const int band = frames.count_in(last, strip_column(60), 440, strip_column(60), 574, rgb_of(PICTURES_FLOOR));
    EXPECT_NEAR(band, 134 * (std::log10(5.5e-6) + 7) / 8.7, 2);
    EXPECT_EQ(frames.count_in(last, strip_column(1), separation_row(std::log10(5.5e-6)) - 1, strip_column(69),
                              separation_row(std::log10(5.5e-6)) - 1, BLACK), 0) << "a line along the band's top";
    EXPECT_EQ(frames.count_in(last, strip_column(70) - 1, separation_row(std::log10(5.5e-6)), strip_column(70) + 1, 573, BLACK), 0)
        << "a line along the band's right";
}

// No words of the animation touch others, and nothing crosses the band of
// rounding or its words, in any frame: left of the strips a white gap
// between x's lowest tick label and the separation strip's labels; the
// band's rows above and below its words only the band's grey, with no
// border (its words a character in, 7 pixels below its top); and the
// frame's time marked above the strips, not by a line through them.
TEST_F(PictureTest, TheAnimationsWordsStandClearAndNothingCrossesTheBand)
{
    const Drawn drawn = draw("-e animation=1 setting2.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const Frames frames = animation_frames(drawn.dir + "/parting.gif");
    ASSERT_EQ(frames.count(), 73u);
    // The band's rows clear of its words (from 7 pixels below its top) and
    // of the time tics' marks (3 pixels above its bottom).
    const int band_top = separation_row(std::log10(5.5e-6)) + 3;
    const int x0 = strip_column(0) + 2, x1 = strip_column(70) - 3;
    const auto white_in = [&](std::size_t f, int left, int top, int right, int bottom) {
        return frames.count_in(f, left, top, right, bottom, 0xffffff) == (right - left + 1) * (bottom - top + 1);
    };
    for (std::size_t f = 0; f < frames.count(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_TRUE(white_in(f, 0, x_strip_row(-20) + 10, 88, separation_row(0) - 10)) << "ink between -20 and the separation's labels";
        for (const int y : {band_top, band_top + 1}) {
            EXPECT_EQ(frames.count_in(f, x0, y, x1, y, rgb_of(PICTURES_FLOOR)), x1 - x0 + 1) << "row " << y << " of the band";
        }
        // Its bottom, between two time tics right of its words.
        const int left = strip_column(40) + 2, right = strip_column(50) - 2;
        EXPECT_EQ(frames.count_in(f, left, 554, right, 572, rgb_of(PICTURES_FLOOR)), (right - left + 1) * (572 - 554 + 1));
        EXPECT_EQ(frames.count_in(f, x0, band_top - 4, x1 + 3, 572, BLACK), 0) << "a border on the band";
        EXPECT_TRUE(white_in(f, x0, 431, x1, 437)) << "something between the strips";
    }
}

// The trails against the table, frame by frame: until the two part (t = 23.68)
// one line in the together colour behind the dots, with no trajectory's own
// colour but the dots'; from then on each in its own, none together; and
// after the parting each frame's trail reaches back to where the frame
// before had its dot, so that the trails join as the frames go evenly on.
// The rings on the moments in the separation's strip from their frames on.
TEST_F(PictureTest, TheAnimationsTrailsAndRingsFollowTheTable)
{
    const std::string dir = plot_dir();
    Gif gif;
    const auto captions = animation_captions(dir, &gif);
    const Frames frames = animation_frames(dir + "/parting.gif");
    const auto rows = table_rows(dir + "/Twinflux.dat");
    ASSERT_EQ(frames.count(), captions.size());
    ASSERT_EQ(rows.size(), 14000u);
    const auto row_of = [&](std::size_t f) { return static_cast<std::size_t>(std::lround(caption_time(captions[f][1]) / 0.005)); };
    int joined = 0, after = 0;
    double step = -1;
    for (std::size_t f = 1; f < frames.count(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f) + ", " + captions[f][1]);
        const double t = caption_time(captions[f][1]);
        const int blue = frames.count_in(f, 10, 70, 670, 300, BLUE);
        const int together = frames.count_in(f, 10, 70, 670, 300, TOGETHER);
        if (t < 23.68) {
            // The dot alone, some 12 pixels across.
            EXPECT_LT(blue, 200);
            EXPECT_GT(together, 100);
        } else if (t > 25.5) {
            EXPECT_GT(blue, 100);
            EXPECT_LT(together, 20);  // no trail, a few hundred pixels
        }
        if (t > 24 && f + 1 < frames.count()) {
            // Evenly: the same step from each frame to the next.
            const double next = caption_time(captions[f + 1][1]);
            if (step < 0) {
                step = next - t;
            }
            EXPECT_NEAR(next - t, step, 0.011);
            const auto [x, y] = panel_pixel(rows[row_of(f)], 0);
            ++after;
            joined += frames.count_in(f + 1, x - 3, y - 3, x + 3, y + 3, BLUE) > 0;
        }
        // The ring at 0.001 from its moment on, the one at 1 from its own.
        const auto ring = [&](double t_mark, double log_d) {
            const int x = strip_column(t_mark), y = separation_row(log_d);
            return frames.count_in(f, x - 9, y - 9, x + 9, y + 9, BLACK);
        };
        EXPECT_EQ(ring(18.425, -3) > 10, t >= 18.425) << ring(18.425, -3);
        EXPECT_EQ(ring(23.925, 0) > 10, t >= 23.925) << ring(23.925, 0);
    }
    EXPECT_GT(step, 0);
    EXPECT_GE(joined, after * 9 / 10) << joined << " of " << after << " trails reach back to the dot before";
}

// One "# Curve title" line of a set table file per curve, and its points.
struct TableCurve {
    std::string title;
    std::vector<std::pair<double, double>> points;
};

std::vector<TableCurve> table_curves(const std::string& path)
{
    std::vector<TableCurve> curves;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Curve title: ", 0) == 0) {
            curves.push_back({line.substr(15), {}});
        } else if (!curves.empty() && !line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            double x = 0, y = 0;
            std::string kind;
            if (fields >> x >> y >> kind && kind == "i") {
                curves.back().points.emplace_back(x, y);
            }
        }
    }
    return curves;
}

// What parting.png's key says, its band of rounding and the guide: growth
// at the Lyapunov exponent 0.906 through the middle of the two marks (on
// the log scale), from the band's top to 20.
TEST_F(PictureTest, Parting_pngsKeyBandAndGuideSayWhatTheyShow)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting2.plt -e 'power_format = \"%.6g\"; last_panel = \"show object 1;"
                             " show label 3\"; set table \"parting.txt\"; @parting; unset table' 2>&1 >/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const auto curves = table_curves(drawn.dir + "/parting.txt");
    std::vector<std::string> titles;
    for (const TableCurve& c : curves) {
        titles.push_back(c.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "\"both, together to t = 23.68\"", "\"trajectory 0, from (0, 1, 1)\"",
                          "\"trajectory 1, from (0, 1.000001, 1)\"", "\"largest coordinate difference\"",
                          "\"Lyapunov growth, e^{0.906 t}\"", "\"first reaches 0.001 and 1\""}));
    EXPECT_NE(drawn.shown.find("rect from graph 0, first 1.00000e-07 to graph 1, first 5.50000e-06"), std::string::npos)
        << drawn.shown;
    EXPECT_NE(drawn.shown.find("label 3 \"up to 5 units of the table's last digit (10^{-6}): rounding, not the system\""),
              std::string::npos)
        << drawn.shown;
    ASSERT_GE(curves.size(), 5u);
    const auto& guide = curves[4].points;
    ASSERT_GE(guide.size(), 10u);
    const double t_mid = (18.425 + 23.925) / 2;
    for (const auto& [t, y] : guide) {
        EXPECT_NEAR(std::log(y), std::log(std::sqrt(0.001)) + 0.906 * (t - t_mid), 1e-3) << "t = " << t;
    }
    EXPECT_NEAR(guide.front().second, 5.5e-6, 1e-8);
    EXPECT_NEAR(guide.back().second, 20, 0.01);
}

// Runs of consecutive indices where ink(i) holds, from..to, as [first, last],
// joined where they are less than join apart.
std::vector<std::pair<int, int>> runs_of(int from, int to, int join, const std::function<bool(int)>& ink)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = from; i < to; ++i) {
        if (!ink(i)) {
            continue;
        }
        if (!runs.empty() && i - runs.back().second < join) {
            runs.back().second = i;
        } else {
            runs.emplace_back(i, i);
        }
    }
    return runs;
}

// parting.png's tick labels as drawn: in each panel the y axis's label, then
// its tick labels one above the other, each clear of the next, and the
// eight time labels below it side by side.
TEST_F(PictureTest, Parting_pngsTickLabelsStandClearOfEachOther)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting2.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const int w = 1200, h = 900;
    const std::string grey = capture("convert " + shell_quote(drawn.dir + "/parting.png") + " -colorspace gray -depth 8 gray:-");
    ASSERT_EQ(grey.size(), static_cast<std::size_t>(w * h));
    auto dark = [&](int x, int y, int below) { return static_cast<unsigned char>(grey[static_cast<std::size_t>(y * w + x)]) < below; };
    auto row_count = [&](int y) { int n = 0; for (int x = 0; x < w; ++x) { n += dark(x, y, 100); } return n; };
    auto column_count = [&](int x) { int n = 0; for (int y = 0; y < h; ++y) { n += dark(x, y, 100); } return n; };
    // The panels' top and bottom borders, and their left one.
    const auto borders = runs_of(0, h, 3, [&](int y) { return row_count(y) > w / 2; });
    ASSERT_EQ(borders.size(), 4u);
    const auto axes = runs_of(0, w / 3, 3, [&](int x) { return column_count(x) > h / 2; });
    ASSERT_EQ(axes.size(), 1u);
    const int axis = axes[0].first;
    for (std::size_t panel = 0; panel < 2; ++panel) {
        SCOPED_TRACE(panel == 0 ? "the upper panel" : "the lower panel");
        const int top = borders[2 * panel].second + 1, bottom = borders[2 * panel + 1].first;
        // Left of the axis: the axis's label, then the tick labels' column.
        const auto columns = runs_of(0, axis - 3, 3, [&](int x) {
            for (int y = top; y < bottom; ++y) {
                if (dark(x, y, 128)) {
                    return true;
                }
            }
            return false;
        });
        ASSERT_GE(columns.size(), 2u);
        EXPECT_GE(columns[1].first - columns[0].second, 8) << "the axis's label touches its tick labels";
        const int labels_from = columns[1].first;
        const auto labels = runs_of(top - 20, bottom + 20, 4, [&](int y) {
            for (int x = labels_from; x < axis - 3; ++x) {
                if (dark(x, y, 128)) {
                    return true;
                }
            }
            return false;
        });
        ASSERT_GE(labels.size(), 5u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // One label a line high (a power's superscript included), apart from the next.
            EXPECT_LE(labels[i].second - labels[i].first, 30) << "tick labels run together at y " << labels[i].first;
        }
        // The time labels below: digits a few pixels apart, labels far.
        const int under = bottom + 4;
        const auto times = runs_of(axis - 20, w, 12, [&](int x) {
            for (int y = under; y < under + 40; ++y) {
                if (dark(x, y, 128)) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_EQ(times.size(), 8u) << "0, 10 ... 70, each apart";
    }
}

// parting.png's words at the moments stand where no curve runs: "1 at t =
// 23.925" (found as what parting.png has that the same picture without those
// words lacks) over none of the separation's curve or the guide.
TEST_F(PictureTest, Parting_pngsMomentWordsStandClearOfTheCurves)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting2.plt -e 'unit_words = \" \"; set output \"without.png\"; @parting;"
                             " set output' 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const int w = 1200, h = 900;
    const auto pixels = [&](const char* name) {
        return capture("convert " + shell_quote(drawn.dir + "/" + name) + " -depth 8 rgb:-");
    };
    const std::string with = pixels("parting.png"), without = pixels("without.png");
    ASSERT_EQ(with.size(), static_cast<std::size_t>(3 * w * h));
    ASSERT_EQ(without.size(), with.size());
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 3 * static_cast<std::size_t>(y * w + x);
            if (with.compare(at, 3, without, at, 3) != 0) {
                x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
            }
        }
    }
    ASSERT_GE(x1, 0) << "no words at 1";
    EXPECT_LE(y1 - y0, 30) << "one line of words";
    const auto near = [&](int x, int y, unsigned colour, int by) {
        for (int k = 0; k < 3; ++k) {
            const int c = static_cast<unsigned char>(without[3 * static_cast<std::size_t>(y * w + x) + static_cast<std::size_t>(k)]);
            if (std::abs(c - static_cast<int>((colour >> (16 - 8 * k)) & 0xff)) > by) {
                return false;
            }
        }
        return true;
    };
    int curve = 0;
    for (int y = std::max(0, y0 - 2); y <= std::min(h - 1, y1 + 2); ++y) {
        for (int x = std::max(0, x0 - 2); x <= std::min(w - 1, x1 + 2); ++x) {
            curve += near(x, y, rgb_of(PICTURES_SEPARATION), 24) || near(x, y, rgb_of(PICTURES_GUIDE), 40);
        }
    }
    EXPECT_EQ(curve, 0) << "a curve runs through \"1 at\"'s words, box " << x0 << "," << y0 << " to " << x1 << "," << y1;
}

struct Ending {
    const char* name;
    std::string bytes;  // the file's
    const char* problem;
};

// parting.png's left edge: the first spike (t = 0.2 to 0.5) a gap clear of
// the y axis, the band's words a character in from it; and trajectory 0
// drawn over trajectory 1, as in the animation, the key in their order.
TEST_F(PictureTest, Parting_pngsFirstSpikeAndBandWordsStandClearOfTheAxis)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting2.plt -e 'set table \"parting.txt\"; @parting; unset table' 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const int w = 1200, h = 900;
    const std::string grey = capture("convert " + shell_quote(drawn.dir + "/parting.png") + " -colorspace gray -depth 8 gray:-");
    ASSERT_EQ(grey.size(), static_cast<std::size_t>(w * h));
    auto dark = [&](int x, int y, int below) { return static_cast<unsigned char>(grey[static_cast<std::size_t>(y * w + x)]) < below; };
    const auto axes = runs_of(0, w / 3, 3, [&](int x) {
        int n = 0;
        for (int y = 0; y < h; ++y) {
            n += dark(x, y, 100);
        }
        return n > h / 2;
    });
    ASSERT_EQ(axes.size(), 1u);
    const int axis = axes[0].second;
    struct Case {
        const char* what;
        int top, bottom;  // rows clear of the y tics' marks
        int below;        // what counts as ink: the curve's black, the words' grey
        int gap;          // at least, in pixels from the axis
    };
    const Case cases[] = {
        {"the first spike, between x = 20 and 10", 172, 216, 80, 10},
        {"the first spike, between x = 10 and 0", 232, 276, 80, 10},
        {"the band's words", 783, 797, 150, 14},
    };
    for (const Case& c : cases) {
        int first = w;
        // Past the tics' marks, which reach 6 pixels in.
        for (int x = axis + 8; x < w / 2 && first == w; ++x) {
            for (int y = c.top; y < c.bottom; ++y) {
                if (dark(x, y, c.below)) {
                    first = x;
                    break;
                }
            }
        }
        EXPECT_LT(first, w / 2) << c.what << ": nothing drawn";
        EXPECT_GE(first - axis, c.gap) << c.what;
    }
    // The upper panel's curves in the order drawn: the together line, the
    // key's two, then x of trajectory 1 and over it x of trajectory 0, each
    // from the row where they part (t = 23.68).
    std::vector<std::vector<std::string>> firsts;
    std::istringstream in(read_file(drawn.dir + "/parting.txt"));
    bool first_row = false;
    for (std::string line; std::getline(in, line) && firsts.size() <= 5;) {
        if (line.rfind("# Curve", 0) == 0 && line.rfind("# Curve title", 0) != 0) {
            firsts.emplace_back();
            first_row = true;
        } else if (first_row && !line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            for (std::string field; fields >> field;) {
                firsts.back().push_back(field);
            }
            first_row = false;
        }
    }
    ASSERT_GE(firsts.size(), 5u);
    EXPECT_TRUE(firsts[1].empty() && firsts[2].empty()) << "the key's entries draw nothing";
    EXPECT_EQ(firsts[3], (std::vector<std::string>{"23.68", "0.296152", "i"}));
    EXPECT_EQ(firsts[4], (std::vector<std::string>{"23.68", "0.240918", "i"}));
}

// The scripts' check of a picture's end: a GIF ends in a block terminator
// and its trailer, a PNG in its IEND chunk; a file cut inside its image data
// may end in a trailer's byte all the same.
TEST_F(PictureTest, ThePictureCheckTellsACutPictureFromAWholeOne)
{
    const std::string dir = plot_dir();
    const std::string png_end = std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const Ending cases[] = {
        {"a whole GIF", std::string("GIF89a...\x02\x16\x8c\x2d\x00\x3b", 15), ""},
        {"a GIF cut on a 0x3b of its data", std::string("GIF89a...\x02\x16\x8c\x2d\x3b", 14), "was not written completely"},
        {"a GIF cut before its trailer", std::string("GIF89a...\x02\x16\x8c\x2d\x00", 14), "was not written completely"},
        {"a whole PNG", "\x89PNG..." + png_end, ""},
        {"a PNG cut in its last chunk", "\x89PNG..." + png_end.substr(0, 11), "was not written completely"},
        {"an empty file", "", "was not written completely"},
    };
    for (const Ending& c : cases) {
        const std::string name = std::string(c.bytes.rfind("GIF", 0) == 0 || c.bytes.empty() ? "x.gif" : "x.png");
        write_file(dir + "/" + name, c.bytes);
        int status = 0;
        const std::string said = gnuplot_in(
            dir, "-e 'holding=1; window=\"\"' setting.plt -e 'print picture_problems(\"setting.plt\", \"" + name +
                     "\", \"\")' 2>&1", &status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(said, *c.problem ? "setting.plt: " + name + " " + c.problem + "\n" : "\n") << c.name;
        fs::remove(dir + "/" + name);
    }
}

struct DeadDisplay {
    const char* name;
    std::vector<std::string> env;
};

TEST_F(PictureTest, ADisplayThatNobodyServesCostsNoWaitAndNoWords)
{
    const std::string runtime = dirs.emplace_back(make_temp_dir());
    // A number that no server has, and none takes while this runs.
    const DisplayClaim claim;
    ASSERT_GE(claim.number, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string n = number(claim.number);
    const DeadDisplay cases[] = {
        {"a local X display", {"DISPLAY=:" + n, "WAYLAND_DISPLAY"}},
        {"an X display over TCP", {"DISPLAY=127.0.0.1:" + n, "WAYLAND_DISPLAY"}},
        {"a Wayland socket", {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime}},
    };
    for (const DeadDisplay& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = plot_dir();
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_in(dir, c.env);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Not a speed figure: a window terminal that tries the display waits a minute.
        EXPECT_LT(seconds, 30.0);
        EXPECT_TRUE(fs::exists(dir + "/attractor.png"));
        EXPECT_TRUE(fs::exists(dir + "/parting.png"));
        EXPECT_TRUE(fs::exists(dir + "/parting.gif"));
    }
}

struct ServedDisplay {
    const char* name;
    std::function<void(DisplaySetup&, int n, const std::string& runtime)> setup;
};

void PrintTo(const ServedDisplay& c, std::ostream* os)
{
    *os << c.name;
}

// Each a whole run, so each a test of its own, which CTest runs beside the others.
const ServedDisplay served_displays[] = {
    {"a silent TCP listener",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), false);
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"a silent unix-socket listener",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket_path(n)), false);
         s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"a TCP port whose accept queue is full",
     [](DisplaySetup& s, int n, const std::string&) {
         s.full_ports.push_back(std::make_unique<FullPort>(6000 + n));
         if (!s.full_ports.back()->ready()) {
             throw std::runtime_error("the accept queue did not fill");
         }
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"a stale socket file",
     [](DisplaySetup& s, int n, const std::string&) {
         s.stale(x_socket_path(n));
         s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"a stale Wayland socket",
     [](DisplaySetup& s, int, const std::string& runtime) {
         s.stale(runtime + "/wayland-tf");
         s.env = {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime};
     }},
    {"a silent Wayland listener",
     [](DisplaySetup& s, int, const std::string& runtime) {
         s.serve(listen_unix(runtime + "/wayland-tf"), false);
         s.env = {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime};
     }},
    // Servers that answer, but not as a display does: a window terminal
    // would wait on them for good, or fail the run.
    {"junk on an X port at once",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::junk_at_once);
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"junk on an X socket after the setup",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket_path(n)), Reply::junk_after_request);
         s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"junk on an X port a little later",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::junk_later);
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"an X server that refuses the client",
     [](DisplaySetup& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket_path(n)), Reply::refusal);
         s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
     }},
    {"junk on a Wayland socket",
     [](DisplaySetup& s, int, const std::string& runtime) {
         s.serve(listen_unix(runtime + "/wayland-tf"), Reply::junk_after_request);
         s.env = {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime};
     }},
};

class SilentDisplayTest : public PictureTest, public testing::WithParamInterface<ServedDisplay> {};

TEST_P(SilentDisplayTest, ADisplayThatDoesNotAnswerCostsNoWaitAndNoWords)
{
    const ServedDisplay& c = GetParam();
    const DisplayClaim claim;
    const int n = claim.number;
    ASSERT_GE(n, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string runtime = dirs.emplace_back(make_temp_dir());
    const std::string dir = plot_dir();
    RunResult r;
    {
        DisplaySetup setup;
        c.setup(setup, n, runtime);
        r = run_in(dir, setup.env, RUN_LIMIT);
    }
    fs::remove(x_socket_path(n));
    RecordProperty(std::string(c.name), std::to_string(r.seconds) + " s");
    EXPECT_FALSE(r.timed_out) << "still running after " << RUN_LIMIT << " s";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
}

INSTANTIATE_TEST_SUITE_P(Displays, SilentDisplayTest, testing::ValuesIn(served_displays),
                         [](const testing::TestParamInfo<ServedDisplay>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

struct BrokenPictures {
    const char* name;
    std::function<bool(const std::string& dir, RunOptions&)> setup;  // false: cannot be set up here
    std::vector<std::string> lines;  // that stderr must hold, each whole
    const char* last_line;           // and the one it must end with
};

TEST_F(PictureTest, APictureThatIsNotWrittenWholeIsSaidAndFailsTheRun)
{
    const BrokenPictures cases[] = {
        // Said before any animation starts, as for the other pictures.
        {"a directory where the animation goes",
         [](const std::string& dir, RunOptions&) { return fs::create_directory(dir + "/parting.gif"); },
         {},
         "setting2.plt: parting.gif cannot be written (Is a directory)"},
        // The table fits; the animation as gd writes it, over a megabyte, does not.
        {"a file-size limit that cuts the animation",
         [](const std::string&, RunOptions& options) {
             options.file_size_limit = 1000000;
             return true;
         },
         {},
         "setting2.plt: parting.gif was not written completely (its gnuplot was killed by SIGXFSZ)"},
        // A disk that holds the table and little more.
        {"a disk that fills",
         [](const std::string& dir, RunOptions&) {
             return mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1100k") == 0;
         },
         {"setting.plt: attractor.png was not written completely"},
         "setting2.plt: parting.gif was not written completely"},
    };
    for (const BrokenPictures& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dirs.emplace_back(make_temp_dir());
        // Where the animation's messages wait for setting2.plt to read them.
        const std::string tmp = dirs.emplace_back(make_temp_dir());
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + tmp});
        options.time_limit = RUN_LIMIT;
        if (!c.setup(dir, options)) {
            // Only root mounts a file system; CI runs as root.
            if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
                ADD_FAILURE() << "cannot be set up: " << std::strerror(errno);
            } else {
                std::printf("skipped \"%s\": %s (needs root)\n", c.name, std::strerror(errno));
            }
            continue;
        }
        copy_scripts(dir);
        const RunResult r = run_program(TWINFLUX_EXE, dir, options);
        umount2(dir.c_str(), MNT_DETACH);
        EXPECT_FALSE(r.timed_out);
        EXPECT_NE(r.status, 0);
        for (const std::string& line : c.lines) {
            EXPECT_NE(("\n" + r.err).find("\n" + line + "\n"), std::string::npos) << r.err;
        }
        const std::string last = std::string(c.last_line) + "\n";
        EXPECT_GE(r.err.size(), last.size());
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last) << r.err;
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

struct NarrowCase {
    const char* name;
    // false: cannot be set up here
    std::function<bool(const std::string& dir, const std::string& tmp, RunOptions&)> setup;
    int status;
    const char* err;  // all of it
    std::vector<const char*> whole;  // the pictures drawn all the same
};

// A folder that holds no more data, though files can still be made in it.
bool fill_up(const std::string& dir)
{
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return false;
    }
    FILE* fill = std::fopen((dir + "/fill").c_str(), "w");
    const std::string block(4096, 'x');
    if (fill == nullptr) {
        return false;
    }
    while (std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {
    }
    const bool full = errno == ENOSPC;
    std::fclose(fill);
    return full;
}

// What the run cannot do on a narrow machine is said truly, in a line that
// names the picture, and what it can do it does whole, silently.
TEST_F(PictureTest, ANarrowMachineGetsTheWholePicturesItCanAndTrueWordsForTheRest)
{
    const NarrowCase cases[] = {
        // Where the animation's messages would wait: it runs after parting.png instead.
        {"a full TMPDIR",
         [](const std::string&, const std::string& tmp, RunOptions&) { return fill_up(tmp); },
         0, "", {"attractor.png", "parting.png", "parting.gif"}},
        // The shell cannot keep a descriptor above 9 for a redirection.
        {"eight open files",
         [](const std::string&, const std::string&, RunOptions& options) {
             options.open_files_limit = 8;
             return true;
         },
         0, "", {"attractor.png", "parting.png", "parting.gif"}},
        {"ten open files",
         [](const std::string&, const std::string&, RunOptions& options) {
             options.open_files_limit = 10;
             return true;
         },
         0, "", {"attractor.png", "parting.png", "parting.gif"}},
        // The animation's messages and status never reach setting2.plt (a
        // cat that reads nothing of their file): its GIF, whole, decides.
        {"a cat that reads nothing",
         [](const std::string& dir, const std::string&, RunOptions& options) {
             const std::string bin = dir + "/bin";
             fs::create_directory(bin);
             for (const char* folder : {"/usr/bin", "/bin"}) {
                 for (const auto& entry : fs::directory_iterator(folder)) {
                     const std::string name = entry.path().filename().string();
                     std::error_code error;
                     if (name != "cat") {
                         fs::create_symlink(entry.path(), bin + "/" + name, error);
                     }
                 }
             }
             write_file(bin + "/cat", "#!/bin/sh\nexit 1\n");
             fs::permissions(bin + "/cat", fs::perms::owner_all);
             options.path = bin;
             return true;
         },
         0, "", {"attractor.png", "parting.png", "parting.gif"}},
        // The status is the second script's.
        {"attractor.png a folder",
         [](const std::string& dir, const std::string&, RunOptions&) { return fs::create_directory(dir + "/attractor.png"); },
         0, "setting.plt: attractor.png cannot be written (Is a directory)\n", {"parting.png", "parting.gif"}},
        {"parting.png a folder",
         [](const std::string& dir, const std::string&, RunOptions&) { return fs::create_directory(dir + "/parting.png"); },
         1, "setting2.plt: parting.png cannot be written (Is a directory)\n", {"attractor.png", "parting.gif"}},
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = plot_dir();
        const std::string tmp = dirs.emplace_back(make_temp_dir());
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + tmp});
        options.time_limit = RUN_LIMIT;
        if (!c.setup(dir, tmp, options)) {
            umount2(tmp.c_str(), MNT_DETACH);
            // Only root mounts a file system; CI runs as root.
            if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
                ADD_FAILURE() << "cannot be set up: " << std::strerror(errno);
            } else {
                std::printf("skipped \"%s\": %s (needs root)\n", c.name, std::strerror(errno));
            }
            continue;
        }
        const RunResult r = run_program(TWINFLUX_EXE, dir, options);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(tmp)) {
            left.push_back(entry.path().filename().string());
        }
        umount2(tmp.c_str(), MNT_DETACH);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        for (const char* picture : c.whole) {
            SCOPED_TRACE(picture);
            if (std::string(picture) == "parting.gif") {
                expect_animation(dir + "/" + picture);
            } else {
                expect_png(dir + "/" + picture, 1200, 900);
            }
        }
        // Nothing but the filler of a full one.
        EXPECT_LE(left.size(), 1u) << left.front();
    }
}

// The animation runs beside parting.png's drawing, its messages kept in a
// temporary file until setting2.plt reads them; with nowhere to keep them it
// runs after parting.png instead. Either way the run is the same and leaves
// no file behind.
TEST_F(PictureTest, TheAnimationRunsBesideParting_pngAndLeavesNoFileBehind)
{
    const std::string tmp = dirs.emplace_back(make_temp_dir());
    const std::pair<const char*, std::string> cases[] = {
        {"a temporary folder", tmp},
        {"none that can be written", tmp + "/missing"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        const std::string dir = plot_dir();
        const RunResult r = run_in(dir, {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + folder}, RUN_LIMIT);
        EXPECT_FALSE(r.timed_out) << "after " << r.seconds << " s";
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_png(dir + "/parting.png", 1200, 900);
        expect_animation(dir + "/parting.gif");
        std::string left;
        for (const auto& entry : fs::directory_iterator(tmp)) {
            left += " " + entry.path().filename().string();
        }
        EXPECT_EQ(left, "") << "left in TMPDIR";
    }
}

// A run ended while the animation is drawn (Ctrl-C, a hang-up, kill, timeout)
// leaves no message file behind. (A signal in the moment between mktemp
// and the start of the animation's shell can still leave one.)
TEST_F(PictureTest, ARunEndedDuringTheAnimationLeavesNoFileBehind)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string dir = plot_dir();
        const std::string tmp = dirs.emplace_back(make_temp_dir());
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + tmp});
        options.own_group = true;
        const pid_t pid = start_program(TWINFLUX_EXE, dir, options);
        // Its gnuplot has drawn into the GIF (the script's own check makes it
        // empty before any animation starts), its messages' file is made.
        const bool started = eventually([&] {
            std::error_code error;
            return fs::file_size(dir + "/parting.gif", error) > 0 && !error && !fs::is_empty(tmp);
        });
        kill(-pid, signal);
        const RunResult r = finish_program(pid, dir, RUN_LIMIT);
        EXPECT_TRUE(started) << "the animation did not start within " << wait_seconds() << " s";
        EXPECT_FALSE(r.timed_out);
        // Its shell ends once the animation's gnuplot has gone.
        EXPECT_TRUE(eventually([&] { return fs::is_empty(tmp); })) << "a file stays in TMPDIR";
        kill(-pid, SIGKILL);
    }
}

// Started with & from a script, the run ignores Ctrl-C, and so must its
// gnuplots, which would catch it and abandon the picture they draw: Ctrl-C
// (SIGINT to the whole group) while each script draws leaves the pictures
// as a quiet run's, byte for byte.
TEST_F(PictureTest, CtrlCReachingABackgroundRunLeavesThePicturesWhole)
{
    const std::string quiet_dir = plot_dir();
    const RunResult quiet = run_in(quiet_dir, {"DISPLAY", "WAYLAND_DISPLAY"}, RUN_LIMIT);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const std::string dir = plot_dir();
    const char* path = std::getenv("PATH");
    RunOptions options = on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY", "WAYLAND_DISPLAY"});
    options.ignored = {SIGINT, SIGQUIT};
    options.own_group = true;
    const pid_t pid = start_program(TWINFLUX_EXE, dir, options);
    // Each file exists once its script has begun to draw it.
    int interrupted = 0;
    for (const char* picture : {"attractor.png", "parting.png", "parting.gif"}) {
        if (eventually([&] { return fs::exists(dir + "/" + picture); })) {
            kill(-pid, SIGINT);
            ++interrupted;
        }
    }
    const RunResult r = finish_program(pid, dir, RUN_LIMIT);
    EXPECT_EQ(interrupted, 3);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* picture : {"attractor.png", "parting.png", "parting.gif"}) {
        EXPECT_TRUE(read_file(dir + "/" + picture) == read_file(quiet_dir + "/" + picture)) << picture << " differs";
    }
}

struct ByHandCase {
    const char* name;
    const char* script;
    bool with_table;
    const char* arguments;
    int status;
    const char* err;  // on stderr, all of it
};

// A script run by hand without a display or a table says what is missing in
// one line, draws nothing it cannot, and leaves no gnuplot behind: a qt
// window cannot open there, and its gnuplot would wait for it for good.
TEST_F(PictureTest, AScriptRunByHandSaysWhatIsMissingAndLeavesNothingRunning)
{
    const ByHandCase cases[] = {
        {"no table", "setting.plt", false, "", 1,
         "setting.plt: there is no Twinflux.dat to draw here (twinflux writes it, then runs the scripts)\n"},
        {"no table", "setting2.plt", false, "", 1,
         "setting2.plt: there is no Twinflux.dat to draw here (twinflux writes it, then runs the scripts)\n"},
        {"a qt window without a display", "setting.plt", true, "-e \"window='qt'\"", 0,
         "setting.plt: no X display answers, so no qt window opens\n"},
        {"a qt window without a display", "setting2.plt", true, "-e \"window='qt'\"", 0,
         "setting2.plt: no X display answers, so no qt window opens\n"},
    };
    for (const ByHandCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.script);
        const std::string dir = fs::canonical(plot_dir(c.with_table)).string();
        int status = 0;
        capture("cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL " +
                    std::to_string(static_cast<int>(wait_seconds())) + " gnuplot " + c.arguments + " " + c.script +
                    " 2>../" + fs::path(dir).filename().string() + ".err",
                &status);
        const std::vector<pid_t> left = processes_working_in(dir);
        for (const pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        EXPECT_TRUE(left.empty()) << left.size() << " processes left running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "wait status " << status;
        EXPECT_EQ(read_file(dir + ".err"), c.err);
        fs::remove(dir + ".err");
        if (c.with_table) {
            expect_png(dir + (c.script == std::string("setting.plt") ? "/attractor.png" : "/parting.png"), 1200, 900);
        } else {
            EXPECT_FALSE(fs::exists(dir + "/attractor.png") || fs::exists(dir + "/parting.png")
                         || fs::exists(dir + "/parting.gif"));
        }
    }
}

TEST_F(PictureTest, AFolderWithShellCharactersInItsPathIsOnlyAPath)
{
    // Run by hand there, each script hands its own path to the commands it
    // starts: none of it may run.
    const std::string parent = dirs.emplace_back(make_temp_dir());
    const std::string dir = parent + "/a $(touch ran-1) `touch ran-2` \"q\" 'b'\nc";
    fs::create_directory(dir);
    copy_scripts(dir);
    fs::copy_file(plot_dir() + "/Twinflux.dat", dir + "/Twinflux.dat");
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        int status = 0;
        capture("cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY gnuplot " +
                    shell_quote(dir + "/" + script) + " 2>" + shell_quote(parent + "/errors"),
                &status);
        EXPECT_EQ(status, 0) << script;
        EXPECT_EQ(read_file(parent + "/errors"), "") << script;
    }
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir)) {
        made.push_back(entry.path().filename().string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Twinflux.dat", "attractor.png", "parting.gif", "parting.png",
                                              "setting.plt", "setting2.plt"}));
}

TEST_F(PictureTest, NothingIsSaidInAnyLocale)
{
    const std::vector<std::string> locales[] = {
        {"LC_ALL=C"},
        {"LC_ALL", "LANG=C.UTF-8"},
        {"LC_ALL=POSIX", "LANG"},
    };
    for (const std::vector<std::string>& locale : locales) {
        SCOPED_TRACE(locale.front());
        const std::string dir = plot_dir();
        std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY"};
        env.insert(env.end(), locale.begin(), locale.end());
        const RunResult r = run_in(dir, env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_animation(dir + "/parting.gif");
    }
    // And with nothing in the environment but PATH, as env -i leaves it.
    const std::string dir = plot_dir();
    RunOptions options = on_path("/usr/bin:/bin");
    options.empty_env = true;
    const RunResult r = run_program(TWINFLUX_EXE, dir, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_animation(dir + "/parting.gif");
}

// A user's startup file changes nothing the scripts read or draw: the table
// read with a decimal comma (staircase curves), the animation's projection
// in degrees, another separator, a header line, dashed linetypes, another
// encoding, the print file, pngcairo's options. Under a comma locale where
// one can be made (localedef), else with a comma by hand.
TEST_F(PictureTest, AStartupFileChangesNoPicture)
{
    const std::string clean_home = dirs.emplace_back(make_temp_dir());
    const std::string home = dirs.emplace_back(make_temp_dir());
    std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "HOME=" + home};
    std::string decimalsign = "set decimalsign ','";
    int made = 1;
    capture("localedef -i de_DE -f UTF-8 " + shell_quote(home + "/de_DE.UTF-8") + " >/dev/null 2>&1", &made);
    if (made == 0) {
        decimalsign = "set decimalsign locale";
        env.insert(env.end(), {"LOCPATH=" + home, "LC_ALL=de_DE.UTF-8"});
    }
    write_file(home + "/.gnuplot", decimalsign + "\n"
               "set angles degrees\n"
               "set datafile separator ','\n"
               "set datafile columnheaders\n"
               "set datafile missing '0.000000'\n"
               "set linetype 1 dt 2 lw 4\n"
               "set linetype 2 dt 3 lw 5\n"
               "set linetype cycle 2\n"
               "set encoding iso_8859_1\n"
               "set print " + shell_quote(home + "/printed") + "\n"
               "set terminal pngcairo transparent crop linewidth 3 dashlength 4 fontscale 2 rounded\n"
               "set samples 7\n"
               "set style data points\n"
               "set format '%.1f'\n"
               "set logscale xy\n");
    const std::string clean = plot_dir();
    const std::string dir = plot_dir();
    const RunResult quiet = run_in(clean, {"DISPLAY", "WAYLAND_DISPLAY", "HOME=" + clean_home}, RUN_LIMIT);
    const RunResult r = run_in(dir, env, RUN_LIMIT);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* picture : {"attractor.png", "parting.png", "parting.gif"}) {
        EXPECT_TRUE(read_file(dir + "/" + picture) == read_file(clean + "/" + picture)) << picture << " differs";
    }
    EXPECT_EQ(read_file(home + "/printed"), "");
}

// A small table: trajectory 0 is (t, 2t, 10 + t); trajectory 1 the same,
// moved by 0.0004 in each coordinate but one, which parts: by nothing before
// t = 0.25 (the two print alike), by 0.0004 until t = 0.5, by 0.002 until
// t = 1, by exactly 1 at t = 1 (1 and 2, 2 and 3, 11 and 12 print and read
// exactly), and by 2 from then on.
const int FIXTURE_ROWS = 400;
double fixture_gap(int row)
{
    return row < 50 ? 0 : row < 100 ? 0.0004 : row < 200 ? 0.002 : row == 200 ? 1 : 2;
}

// With lone >= 0, that row alone is 0.002 further apart in the parting coordinate.
std::string fixture_table(int parting = 0, int lone = -1)
{
    std::string table;
    char row[200];
    for (int i = 0; i < FIXTURE_ROWS; ++i) {
        const double t = i * 0.005;
        const double at[3] = {t, 2 * t, 10 + t};
        double moved[3];
        for (int k = 0; k < 3; ++k) {
            moved[k] = at[k] + (k == parting ? fixture_gap(i) + (i == lone ? 0.002 : 0) : i < 50 ? 0 : 0.0004);
        }
        std::snprintf(row, sizeof row, "%f %f %f %f %f %f %f \r\n", t, at[0], at[1], at[2], moved[0], moved[1],
                      moved[2]);
        table += row;
    }
    return table;
}

// The curves of attractor.png as gnuplot's table gives them, each as lines
// "x y z type".
std::vector<std::vector<double>> attractor_curves(const std::string& path)
{
    std::istringstream in(read_file(path));
    std::vector<std::vector<double>> curves;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Surface", 0) == 0) {  // a curve, titled or not
            curves.emplace_back();
        } else if (!curves.empty() && !line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            double x = 0, y = 0, z = 0;
            fields >> x >> y >> z;
            curves.back().insert(curves.back().end(), {x, y, z});
        }
    }
    return curves;
}

// The order drawn: the key's two entries (nothing), the loops from 4 units
// of time after the parting on, paler, behind (trajectory 1's, then 0's);
// the together line, columns 2-4 up to the first row 0.1 apart, over them;
// then, over it, trajectory 1 (columns 5-7) and over that trajectory 0
// (columns 2-4) from that row for 4 units of time (800 rows), as in
// parting.png and the animation; then the start.
TEST_F(PictureTest, TheAttractorDrawsEachTrajectoryFromItsOwnColumns)
{
    const std::string curves_of = "-e 'window=\"\"' setting.plt -e 'set table \"curves.txt\"; @plot_attractor; unset table' 2>/dev/null";
    const Drawn drawn = draw_from(fixture_table(), curves_of);
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    // The fixture first parts by 0.1 or more at row 200, and ends before 4 units after.
    const auto curves = attractor_curves(drawn.dir + "/curves.txt");
    const int apart = 200;
    ASSERT_GE(curves.size(), 7u);
    EXPECT_TRUE(curves[0].empty() && curves[1].empty() && curves[2].empty() && curves[3].empty());
    ASSERT_EQ(curves[4].size(), 3u * (apart + 1));
    ASSERT_EQ(curves[5].size(), 3u * (FIXTURE_ROWS - apart));
    ASSERT_EQ(curves[6].size(), 3u * (FIXTURE_ROWS - apart));
    for (int i = 0; i < FIXTURE_ROWS; i += 19) {
        const double t = i * 0.005;
        const double off = i < 50 ? 0 : 0.0004;
        const double zero[3] = {t, 2 * t, 10 + t};
        const double one[3] = {t + fixture_gap(i), 2 * t + off, 10 + t + off};
        for (std::size_t k = 0; k < 3; ++k) {
            if (i <= apart) {
                EXPECT_NEAR(curves[4][3 * static_cast<std::size_t>(i) + k], zero[k], 1e-9) << i;
            }
            if (i >= apart) {
                const std::size_t at = 3 * static_cast<std::size_t>(i - apart) + k;
                EXPECT_NEAR(curves[6][at], zero[k], 1e-9) << i;
                EXPECT_NEAR(curves[5][at], one[k], 1e-9) << i;
            }
        }
    }
    // The real table: apart at row 4736, full colour to row 5536, paler from there to its end.
    const Drawn real = draw(curves_of);
    ASSERT_EQ(real.status, 0) << real.shown;
    const auto full = attractor_curves(real.dir + "/curves.txt");
    ASSERT_GE(full.size(), 7u);
    const std::size_t sizes[] = {0, 0, 14000 - 5536, 14000 - 5536, 4737, 801, 801};
    for (std::size_t c = 0; c < 7; ++c) {
        EXPECT_EQ(full[c].size(), 3 * sizes[c]) << "curve " << c;
    }
    const auto rows = table_rows(real.dir + "/Twinflux.dat");
    ASSERT_EQ(rows.size(), 14000u);
    EXPECT_NEAR(full[2][0], rows[5536][4], 1e-4);
    EXPECT_NEAR(full[3][0], rows[5536][1], 1e-4);
    EXPECT_NEAR(full[5][0], rows[4736][4], 1e-4);
    EXPECT_NEAR(full[6][0], rows[4736][1], 1e-4);
}

// attractor.png as a reader meets it: z labelled left of its tick labels,
// no x tick label in the z labels' column or run into y's, and the parting
// ringed on the attractor with its time (t = 23.68, 0.1 apart) in words that
// no loop crosses.
TEST_F(PictureTest, TheAttractorIsLabelledAndMarksTheParting)
{
    const Drawn drawn = draw("-e 'window=\"\"' setting.plt 2>/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    const std::string png = drawn.dir + "/attractor.png";
    expect_png(png, 1200, 900);
    struct Case {
        const char* what;
        const char* box;
        const char* colour;
        const char* fuzz;
        bool shows;
    };
    const Case cases[] = {
        {"z, the z axis's label", "30x40+40+440", PICTURES_RINGS, "5%", true},
        {"z's top tick label, 50, clear of the key above it", "40x22+98+205", PICTURES_FRAME, "12%", true},
        {"no x tick label below the z labels' column", "90x50+40+695", PICTURES_FRAME, "12%", false},
        {"no x tick label against y's first", "60x40+615+820", PICTURES_FRAME, "12%", false},
        {"the parting's ring", "30x30+576+589", PICTURES_RINGS, "5%", true},
        {"the parting's words", "220x26+614+565", PICTURES_RINGS, "5%", true},
    };
    for (const Case& c : cases) {
        const double share = share_of(png, c.box, c.colour, c.fuzz);
        if (c.shows) {
            EXPECT_GT(share, 0.01) << c.what;
        } else {
            EXPECT_LT(share, 0.002) << c.what;
        }
    }
    // The words, and where they stand by gnuplot's own record of the label:
    // on trajectory 0 at the table's first row 0.1 apart.
    const Drawn shown = draw("-e 'window=\"\"' setting.plt -e 'show label' 2>&1 >/dev/null");
    const auto rows = table_rows(shown.dir + "/Twinflux.dat");
    const auto apart = std::find_if(rows.begin(), rows.end(), [](const std::array<double, 7>& r) {
        return std::max({std::abs(r[4] - r[1]), std::abs(r[5] - r[2]), std::abs(r[6] - r[3])}) >= 0.1;
    });
    ASSERT_NE(apart, rows.end());
    char at[160];
    std::snprintf(at, sizeof at, "\"they part, t = %.2f\" at (%g, %g, %g)", (*apart)[0], (*apart)[1], (*apart)[2], (*apart)[3]);
    EXPECT_EQ((*apart)[0], 23.68);
    EXPECT_NE(shown.shown.find(at), std::string::npos) << at << " in " << shown.shown;
}

struct Marks {
    const char* name;
    int parting;        // the fixture's coordinate that parts, or -1 for the real table
    const char* milli;  // when the separation first reaches 0.001
    const char* unit;   // and 1
    const char* milli_line;  // those times where gnuplot shows the dashed lines
    const char* unit_line;
    int lone = -1;  // a row of the fixture alone 0.002 further apart
};

TEST_F(PictureTest, ThePartingMarksSitWhereTheTableParts)
{
    // gnuplot's own account of the labels, lines and the floor's band the
    // script drew. Each fixture parts in one coordinate only, and by exactly
    // 1 first at t = 1.
    const Marks cases[] = {
        {"the real table", -1, "18.425", "23.925", "18.4250", "23.9250"},
        {"a fixture parting in x", 0, "0.500", "1.000", "0.500000", "1.00000"},
        {"a fixture parting in y", 1, "0.500", "1.000", "0.500000", "1.00000"},
        {"a fixture parting in z", 2, "0.500", "1.000", "0.500000", "1.00000"},
        // Found though the moments' first pass reads only every 32nd row.
        {"a fixture with one row apart early", 0, "0.185", "1.000", "0.185000", "1.00000", 37},
    };
    for (const Marks& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string arguments = "-e 'window=\"\"' setting2.plt -e 'show label; show arrow; show object' 2>&1 >/dev/null";
        const Drawn drawn = c.parting < 0 ? draw(arguments) : draw_from(fixture_table(c.parting, c.lone), arguments);
        EXPECT_EQ(drawn.status, 0);
        const std::string& shown = drawn.shown;
        const std::string milli = c.milli;
        const std::string unit = c.unit;
        EXPECT_NE(shown.find("\"0.001 at t = " + milli + "\" at (" + milli), std::string::npos) << shown;
        EXPECT_NE(shown.find("\"1 at t = " + unit + "\" at (" + unit), std::string::npos) << shown;
        // The lower panel's lines, from the band's top up.
        EXPECT_NE(shown.find("from (" + std::string(c.milli_line) + ", 5.50000e-06"), std::string::npos) << shown;
        EXPECT_NE(shown.find("from (" + std::string(c.unit_line) + ", 5.50000e-06"), std::string::npos) << shown;
    }
}

TEST_F(PictureTest, TheFloorIsABandAndNoSeparationIsDrawnInIt)
{
    // The fixture's first 50 rows print alike, the next 50 differ by 0.0004.
    const Drawn drawn = draw_from(fixture_table(),
                                  "-e 'window=\"\"' setting2.plt -e 'set table \"parting.txt\"; @parting; unset table;"
                                  " eval sprintf(\"print %g\", FLOOR)' 2>&1 >/dev/null");
    ASSERT_EQ(drawn.status, 0) << drawn.shown;
    EXPECT_EQ(drawn.shown, "5.5e-06\n");
    // The separation is the sixth curve (after x together, the key's two and x of each), drawn from every
    // fourth row (three or four to a pixel in parting.png): undefined ("u") in the
    // band, drawn ("i") above it.
    std::istringstream in(read_file(drawn.dir + "/parting.txt"));
    int curve = 0;
    std::vector<std::string> kinds;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Curve", 0) == 0 && line.rfind("# Curve title", 0) != 0) {
            ++curve;
        } else if (curve == 6 && !line.empty() && line[0] != '#') {
            kinds.push_back(line.substr(line.find_last_not_of(" ")));
        }
    }
    ASSERT_EQ(kinds.size(), static_cast<std::size_t>(FIXTURE_ROWS / 4));
    EXPECT_EQ(kinds[0], "u");
    EXPECT_EQ(kinds[48 / 4], "u");
    EXPECT_EQ(kinds[52 / 4], "i");
    EXPECT_EQ(kinds[396 / 4], "i");
}

TEST_F(PictureTest, TheWindowBranchDrawsOnAnyTerminalItIsGiven)
{
    // The text terminal stands in for a window: no window option may upset it.
    const std::string dir = plot_dir();
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        int status = 0;
        const std::string drawn = gnuplot_in(dir, "-e 'window=\"dumb\"' " + std::string(script) + " 2>errors.txt", &status);
        EXPECT_EQ(status, 0) << script;
        EXPECT_EQ(read_file(dir + "/errors.txt"), "") << script;
        EXPECT_GT(drawn.size(), 10000u) << script;
    }
}

} // namespace
