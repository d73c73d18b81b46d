/*
 * Lays out text with one TrueType face, rasterises its glyphs through stb_truetype and blends
 * their coverage onto a canvas. Loading measures the capital S once at a fixed reference size; the
 * current scale follows from that height and the wanted pixel size, and measuring, rasterising and
 * drawing all read it. Drawing walks the text with a fractional pen, takes glyphs from a cache
 * filled on demand, clips and blends them. Plain and shaded text share this walk and differ in the
 * function that supplies a pixel's colour. A font has to be loaded before the size can be set.
 */
#include "enhance/hd_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "enhance/font_check.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"

// stb_truetype's asserts mark formats it does not handle; the font check turns
// those fonts away before they get here, and a debug build must not abort on
// a player's font file.
#define STBTT_assert(x) ((void)0)
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace quorlix::enhance {
namespace {

// A glyph beyond these is not rasterised (it is cached without ink, as a
// glyph whose buffer cannot be allocated): real glyphs at real sizes are a few
// hundred pixels and points, stb_truetype works in int-sized pixel
// coordinates, and its rasteriser's work grows with the outline's points times
// the rows and columns they cross.
constexpr double kMaxGlyphExtent = 8192.0;
// Limits the area of a box whose sides already pass the extent check: 1024 x 1024 just fits, 8192
// x 129 does not.
constexpr double kMaxGlyphPixels = 1048576.0;
constexpr double kMaxOutlineWork = 4194304.0;  // points x (width + height)

// (int)(v + 0.5), saturated to the int range.
long long round_half_up(double v) {
    const double r = v + 0.5;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // instead of reaching the cast.
    if (!(r > static_cast<double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

float clamp01(float v) {
    return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v);
}

// The glyph a code point maps to; a mapping past the font's glyph count reads
// as the face's .notdef glyph 0, like a code point the font lacks.
int glyph_index_of(const stbtt_fontinfo& info, int code_point) {
    const int index = stbtt_FindGlyphIndex(&info, code_point);
    return index >= 0 && index < info.numGlyphs ? index : 0;
}

// A text's code point: a byte of a byte string, unsigned, or a code point.
int code_at(std::string_view text, std::size_t i) {
    // Plain char may be signed; without the cast the byte 0xE9 could read as -23 instead of 233.
    return static_cast<unsigned char>(text[i]);
}
int code_at(std::u32string_view text, std::size_t i) {
    return static_cast<int>(text[i]);
}

// A constant: the glyph of a text with no font.
const HdText::Glyph kNoGlyph{};

}  // namespace

std::string_view hd_font_file(std::string_view setting) {
    return setting == "noto" ? kNotoFont : kFreckleFont;
}

std::vector<std::string> font_candidates(std::string_view base_dir, std::string_view font_file,
                                         const char* forced) {
    std::vector<std::string> paths;
    if (forced != nullptr) paths.emplace_back(forced);
    const std::string base(base_dir);
    const std::string file(font_file);
    paths.push_back(base + "/fonts/" + file);
    paths.push_back(base + "/../assets/fonts/" + file);
    paths.push_back("assets/fonts/" + file);
    return paths;
}

std::string font_missing_message(std::string_view font_file, std::string_view base_dir) {
    const std::string file = prepare::shown_path(font_file);
    return "hd-text: font \"" + file + "\" not found - vector text/HUD disabled for this run.\n" +
           "         Searched: " + prepare::shown_path(base_dir) +
           "/fonts/, $QUORLIX_FONT, and the source-tree fallbacks.\n"
           "         The font ships in the release's \"fonts\" folder next to the executable;\n"
           "         restore it, or download the face from Google Fonts (OFL-licensed)\n"
           "         and place it at fonts/" +
           file + ".\n";
}

// Constructor and destructor are defined here because the header only forward-declares
// stbtt_fontinfo, and unique_ptr needs the complete type to delete it.
HdText::HdText() = default;
HdText::~HdText() = default;

bool HdText::load(std::string_view base_dir, int hd_scale, std::string_view font_file, const char* forced) {
    for (const std::string& path : font_candidates(base_dir, font_file, forced)) {
        std::vector<std::uint8_t> bytes = prepare::slurp_file(path);
        if (bytes.empty()) continue;
        return load_bytes(std::move(bytes), hd_scale);
    }
    return false;
}

bool HdText::load_bytes(std::vector<std::uint8_t> bytes, int hd_scale) {
    // Everything is parsed into locals first and swapped in only on success,
    // so a failed reload leaves the previous font whole.
    if (font_file_problem(bytes)) return false;
    // Index 0 selects the first face when the file is a collection; a negative offset means there
    // is no such face.
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0) return false;
    auto fresh = std::make_unique<stbtt_fontinfo>();
    if (stbtt_InitFont(fresh.get(), bytes.data(), offset) == 0) return false;

    // stb_truetype scales by ascent to descent, not by cap height, so the S is measured at a
    // 100-pixel line height and later sizes are set in proportion to it.
    const float ref_scale = stbtt_ScaleForPixelHeight(fresh.get(), 100.0F);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetGlyphBitmapBox(fresh.get(), glyph_index_of(*fresh, 'S'), ref_scale, ref_scale, &x0, &y0, &x1,
                            &y1);
    // The fallback of 70 keeps the divisor positive for a face whose S has no height.
    const float ref_cap = y1 - y0 > 0 ? static_cast<float>(y1 - y0) : 70.0F;

    // Glyphs of another face could come back under an equal scale.
    if (bytes != font_data_) cache_.clear();
    // The comparison above has to come before this move, which empties `bytes`.
    font_data_ = std::move(bytes);  // the buffer moves with it, so `fresh` still reads it
    info_storage_ = std::move(fresh);
    info_ = info_storage_.get();
    ref_scale_ = ref_scale;
    ref_cap_ = ref_cap;
    // Multiplied as long long and then clamped: an hd_scale of 300000000 would give 2400000000,
    // which becomes 2147483647.
    px_ = static_cast<int>(std::clamp(8LL * hd_scale, static_cast<long long>(std::numeric_limits<int>::min()),
                                      static_cast<long long>(std::numeric_limits<int>::max())));
    // With a reference cap of 70 and hd_scale 4, px_ is 32 and the scale is ref_scale_ x 32 / 70,
    // which makes the S about 32 pixels high.
    scale_ = ref_scale_ * static_cast<float>(px_) / ref_cap_;
    return true;
}

// Glyphs of other sizes stay cached. The scale is the same product and quotient as in
// `load_bytes`, so going back to an earlier size finds its glyphs again.
void HdText::set_px(int px) {
    if (!(ref_cap_ > 0.0F)) return;
    px_ = px;
    scale_ = static_cast<float>(px) * ref_scale_ / ref_cap_;
}

// Reads info_ unchecked, as do `advance` and `kern`; the public methods test for a loaded font
// before they get here.
int HdText::glyph_index(int code_point) const {
    return glyph_index_of(*info_, code_point);
}

float HdText::advance(int code_point) const {
    int advance_width = 0;
    int left_bearing = 0;
    stbtt_GetGlyphHMetrics(info_, glyph_index(code_point), &advance_width, &left_bearing);
    return static_cast<float>(advance_width) * scale_;
}

float HdText::kern(int left, int right) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(info_, left, right)) * scale_;
}

// The pen stays fractional and is rounded once at the end: advances of 10.3 and 8.4 with a kern of
// -0.5 add up to 18.2 and give 18.
template <typename Text>
int HdText::measure_text(Text text) const {
    if (info_ == nullptr || text.empty()) return 0;
    float pen = 0.0F;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = code_at(text, i);
        pen = pen + advance(c);
        if (i + 1 < text.size()) pen = pen + kern(c, code_at(text, i + 1));
    }
    return static_cast<int>(round_half_up(pen));
}

int HdText::measure(std::string_view text) const {
    return measure_text(text);
}

int HdText::measure(std::u32string_view text) const {
    return measure_text(text);
}

bool HdText::shows(char32_t code_point) const {
    // The upper bound also keeps the cast to int below from turning a huge value negative.
    if (info_ == nullptr || code_point > 0x10FFFF) return false;
    const int index = glyph_index(static_cast<int>(code_point));
    // Glyph 0 is refused separately because .notdef often has an outline of its own, such as a
    // box, and would pass the emptiness test.
    return index != 0 && stbtt_IsGlyphEmpty(info_, index) == 0;
}

const HdText::Glyph& HdText::glyph(int code_point) const {
    if (info_ == nullptr) return kNoGlyph;
    // The float's bits form the upper half of the key and the code point the lower: 'A' at scale
    // 0.5 gives 0x3F00000000000041. The cast to 32 bits stops a negative code point from spilling
    // into the scale half.
    std::uint32_t scale_bits = 0;
    std::memcpy(&scale_bits, &scale_, sizeof scale_bits);
    const std::uint64_t key = static_cast<std::uint32_t>(code_point) | (std::uint64_t{scale_bits} << 32);
    if (const auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
    // Emptying the cache invalidates references handed out earlier. `blend_text` copes because it
    // finishes with one glyph before asking for the next.
    if (cache_.size() >= kCacheLimit) cache_.clear();

    Glyph g;
    if (scale_ != 0.0F) {
        const int index = glyph_index(code_point);
        int bx0 = 0;
        int by0 = 0;
        int bx1 = 0;
        int by1 = 0;
        // The box is first worked out in doubles from font units, so an oversized glyph is turned
        // away before its edges are converted to int pixels.
        stbtt_GetGlyphBox(info_, index, &bx0, &by0, &bx1, &by1);
        const double s = scale_;
        const double left = std::floor(bx0 * s);
        // Font y points up and bitmap y down, so the top comes from by1. At scale 0.03125, by1 =
        // 1400 gives floor(-43.75) = -44 and by0 = -100 gives a bottom of 4.
        const double top = std::floor(-by1 * s);
        const double right = std::ceil(bx1 * s);
        const double bottom = std::ceil(-by0 * s);
        const bool fits = std::max({std::fabs(left), std::fabs(top), std::fabs(right), std::fabs(bottom)}) <=
                              kMaxGlyphExtent &&
                          (right - left) * (bottom - top) <= kMaxGlyphPixels;
        if (fits) {
            int x0 = 0;
            int y0 = 0;
            int x1 = 0;
            int y1 = 0;
            stbtt_GetGlyphBitmapBox(info_, index, scale_, scale_, &x0, &y0, &x1, &y1);
            g.w = x1 - x0;
            g.h = y1 - y0;
            g.xoff = x0;
            g.yoff = y0;
            if (g.w > 0 && g.h > 0) rasterise(index, g);
        }
    }
    // Glyphs left without ink are stored too, so a refused one is not tried again on each draw.
    return cache_.emplace(key, std::move(g)).first->second;
}

// Exactly the bitmap stbtt_GetGlyphBitmap makes at this scale (flatness 0.35,
// no sub-pixel shift, origin at the box's corner), rasterised into our buffer.
void HdText::rasterise(int index, Glyph& g) const {
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(info_, index, &vertices);
    // A 60-point outline in a 40 x 50 box costs 60 x 90 = 5400, far below the limit.
    if (count > 0 && static_cast<double>(count) * (g.w + g.h) <= kMaxOutlineWork) {
        try {
            g.bitmap.assign(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h), 0);
            // The stride equals the width, which is what lets `blend_text` find row r at r * g.w.
            stbtt__bitmap target{g.w, g.h, g.w, g.bitmap.data()};
            stbtt_Rasterize(&target, 0.35F, vertices, count, scale_, scale_, 0.0F, 0.0F, g.xoff, g.yoff, 1,
                            info_->userdata);
        } catch (const std::bad_alloc&) {
            // w and h keep their values, so an empty bitmap is the sign of a glyph without ink.
            g.bitmap.clear();
        }
    }
    // Reached after a failed allocation as well, because the catch is inside; stb_truetype
    // allocated the outline and has to release it.
    stbtt_FreeShape(info_, vertices);
}

template <typename Text, typename ColourAt>
void HdText::blend_text(Canvas canvas, int x, int y, Text text, ColourAt&& colour_at) const {
    if (info_ == nullptr || text.empty() || !canvas.usable()) return;
    float pen = static_cast<float>(x);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = code_at(text, i);
        const Glyph& g = glyph(c);
        if (!g.bitmap.empty() && g.w > 0 && g.h > 0) {
            // Only the position is rounded, not the pen, so rounding errors do not add up along
            // the text.
            const long long left = round_half_up(pen) + g.xoff;
            const long long top = static_cast<long long>(y) + g.yoff;
            // Clips the glyph to the canvas: 20 rows starting at top = -5 on a canvas 10 high give
            // r0 = 5 and r1 = 15, landing on rows 0 to 9. A glyph wholly outside gives an empty
            // range.
            const long long r0 = std::max(0LL, -top);
            const long long r1 = std::min<long long>(g.h, canvas.height - top);
            const long long k0 = std::max(0LL, -left);
            const long long k1 = std::min<long long>(g.w, canvas.width - left);
            for (long long r = r0; r < r1; ++r) {
                const std::uint8_t* coverage = g.bitmap.data() + r * g.w;
                const int row = static_cast<int>(top + r);
                for (long long k = k0; k < k1; ++k) {
                    const std::uint8_t a = coverage[k];
                    // Skipping uncovered pixels also skips colour_at, so the banner shader runs
                    // only where there is ink.
                    if (a == 0) continue;
                    const int col = static_cast<int>(left + k);
                    blend_pixel(canvas.at(col, row), a, colour_at(col, row));
                }
            }
        }
        if (i + 1 < text.size()) {
            pen = pen + advance(c);
            pen = pen + kern(c, code_at(text, i + 1));
        }
    }
}

void HdText::draw(Canvas canvas, int x, int y, std::string_view text, Rgb colour) const {
    blend_text(canvas, x, y, text, [colour](int, int) { return colour; });
}

void HdText::draw(Canvas canvas, int x, int y, std::u32string_view text, Rgb colour) const {
    blend_text(canvas, x, y, text, [colour](int, int) { return colour; });
}

void HdText::draw_banner(Canvas canvas, int x, int y, std::string_view text,
                         const BannerShader& shader) const {
    if (info_ == nullptr || canvas.width < 1 || !canvas.usable()) return;
    const int width = measure(text);
    const int cap = px_;
    const auto columns = static_cast<std::size_t>(canvas.width);
    // Old offsets may remain after the resize; an entry counts only once its col_done_ flag, reset
    // here for each banner, is 1.
    col_jitter_.resize(columns, 0.0F);
    col_done_.assign(columns, 0);
    if (text.empty()) return;
    // At least 1, so a text of zero width or a size of zero does not divide by zero.
    const auto across = static_cast<float>(std::max(width, 1));
    const auto down = static_cast<float>(std::max(cap, 1));
    // With the baseline at y = 100 and a cap of 40 this is 60, so row 80 gets v = 0.5; descenders
    // below the baseline are clamped to 1.
    const long long cap_top = static_cast<long long>(y) - cap;
    blend_text(canvas, x, y, text, [&](int col, int row) {
        const float u = clamp01(static_cast<float>(static_cast<long long>(col) - x) / across);
        const float v = clamp01(static_cast<float>(row - cap_top) / down);
        const auto at = static_cast<std::size_t>(col);
        // u depends on the column alone, so one offset per column serves all its rows, also where
        // neighbouring glyphs overlap.
        if (col_done_[at] == 0) {
            col_jitter_[at] = shader.column_offset(u);
            col_done_[at] = 1;
        }
        return shader.colour(u, v, col_jitter_[at]);
    });
}

}  // namespace quorlix::enhance
