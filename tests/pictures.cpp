/*
 * Helpers that prepare a folder for gnuplot, run it there and check the bytes of the pictures it
 * leaves. make_plot_dir fills a fresh folder through copy_scripts and, on request, a run of the
 * program itself; gnuplot_in then works in that folder. expect_png and expect_animation read the
 * files back, the latter leaving the parsing to read_gif, which reports what it found and makes no
 * test assertions. No state is kept between calls, so whoever receives a folder must remove it.
 */
#include "pictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

std::string missing(std::initializer_list<const char*> tools)
{
    std::string gone;
    for (const char* tool : tools) {
        // The name goes into the shell command unquoted, so it must be a plain word.
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            gone += gone.empty() ? tool : std::string(", ") + tool;
        }
    }
    return gone;
}

// Paths are compared as text with the link the kernel reports, so dir must be absolute and free of
// symbolic links to match. A process whose link can't be read yields an empty path and is passed
// over.
std::vector<pid_t> processes_working_in(const std::string& dir)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos
            && fs::read_symlink(entry.path() / "cwd", error) == fs::path(dir)) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

std::string without_slow_start_warning(std::string err)
{
    const std::string warning = "Warning: slow font initialization";
    for (std::size_t at; (at = err.find(warning)) != std::string::npos;) {
        // One line break goes with the warning, the one before it if there is one, else the one
        // after: "a\nW\nb" becomes "a\nb", and "W\nb" becomes "b".
        const std::size_t from = at > 0 && err[at - 1] == '\n' ? at - 1 : at;
        const std::size_t to = at + warning.size() < err.size() && err[at + warning.size()] == '\n' && from == at
                                   ? at + warning.size() + 1
                                   : at + warning.size();
        err.erase(from, to - from);
    }
    return err;
}

void copy_scripts(const std::string& dir)
{
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        fs::copy_file(fs::path(TWINFLUX_PLOTS_DIR) / script, fs::path(dir) / script);
    }
}

std::string make_plot_dir(bool with_table)
{
    const std::string dir = make_temp_dir();
    copy_scripts(dir);
    if (with_table) {
        // The program writes it; a stand-in plotter keeps this run headless and quick.
        const std::string bin = make_standin_gnuplot("true", "true");
        const RunResult r = run_program(TWINFLUX_EXE, dir, on_path(standin_path(bin)));
        fs::remove_all(bin);
        fs::remove(fs::path(dir) / "calls");
        if (r.status != 0) {
            throw std::runtime_error("the program failed: " + r.err);
        }
    }
    return dir;
}

// The folder is quoted but the arguments are not, so the shell splits them and honours quotes
// inside them.
std::string gnuplot_in(const std::string& dir, const std::string& arguments, int* status)
{
    return capture("cd " + shell_quote(dir) + " && gnuplot " + arguments, status);
}

namespace {

unsigned be32(const std::string& s, std::size_t at)
{
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast, a byte above 0x7F could be sign-extended and overwrite the higher
        // bits.
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    }
    return v;
}

} // namespace

void expect_png(const std::string& path, unsigned width, unsigned height)
{
    const std::string png = read_file(path);
    // Stops here on a short file, which keeps the fixed offsets below in range.
    ASSERT_GT(png.size(), 10000u) << path;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << path;
    EXPECT_EQ(be32(png, 16), width) << path;
    EXPECT_EQ(be32(png, 20), height) << path;
    // The last eight bytes are the closing chunk's type and its checksum.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << path;
}

Gif read_gif(const std::string& gif)
{
    Gif info;
    if (gif.size() < 13 || gif.compare(0, 6, "GIF89a") != 0) {
        return info;
    }
    // Past the end this reads as 0, so a truncated file can't cause a read out of bounds.
    auto byte = [&](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : 0u; };
    info.width = byte(6) | byte(7) << 8;
    info.height = byte(8) | byte(9) << 8;
    std::size_t at = 13;
    if ((byte(10) & 0x80) != 0) {
        // A size field of 7 gives 3 << 8, or 768 bytes: 256 colours of three bytes.
        at += 3u << ((byte(10) & 7) + 1);  // the global colour table
    }
    auto skip_sub_blocks = [&] {
        while (at < gif.size() && byte(at) != 0) {
            at += 1 + byte(at);
        }
        ++at;
    };
    while (at < gif.size()) {
        if (byte(at) == 0x3B) {
            info.whole = at + 1 == gif.size();
            break;
        }
        if (byte(at) == 0x21) {  // an extension: label, then sub-blocks
            if (byte(at + 1) == 0xF9 && byte(at + 2) == 4) {  // a frame's graphic control: its delay
                info.delays.push_back(byte(at + 4) | byte(at + 5) << 8);
            }
            // The length test comes first: a nonzero byte at at + 2 proves that at + 3 is no
            // further than the end, where compare would throw.
            if (byte(at + 1) == 0xFF && byte(at + 2) == 11 && gif.compare(at + 3, 11, "NETSCAPE2.0") == 0
                && byte(at + 14) == 3 && byte(at + 15) == 1) {
                info.loop_count = static_cast<int>(byte(at + 16) | byte(at + 17) << 8);
            }
            // The checks above only peeked, so the cursor still stands on the introducer.
            at += 2;
            skip_sub_blocks();
        } else if (byte(at) == 0x2C) {  // an image: descriptor, colours, LZW data
            const unsigned flags = byte(at + 9);
            at += 10;
            if ((flags & 0x80) != 0) {
                at += 3u << ((flags & 7) + 1);
            }
            // Steps over the LZW minimum code size, which precedes the sub-blocks.
            ++at;
            skip_sub_blocks();
            ++info.frames;
        } else {
            break;
        }
    }
    return info;
}

void expect_animation(const std::string& path)
{
    const std::string gif = read_file(path);
    EXPECT_LE(gif.size(), 2u << 20) << path;
    const Gif info = read_gif(gif);
    EXPECT_TRUE(info.whole) << path;
    EXPECT_EQ(info.width, 680u);
    EXPECT_EQ(info.height, 600u);
    EXPECT_EQ(info.frames, 73);
    // These two assertions must precede front, back and the trimmed range below, which need a
    // non-empty list.
    ASSERT_EQ(info.delays.size(), static_cast<std::size_t>(info.frames));
    ASSERT_FALSE(info.delays.empty());
    EXPECT_GE(info.delays.front(), 150u);
    EXPECT_GE(info.delays.back(), 200u);
    // And about a second on each of the two moments between.
    EXPECT_EQ(std::count_if(info.delays.begin() + 1, info.delays.end() - 1, [](unsigned d) { return d >= 80; }), 2);
    EXPECT_EQ(info.loop_count, 0) << "0 loops forever";
}
