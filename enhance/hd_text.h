// Vector text of the Enhanced look: one TrueType font, parsed with
// stb_truetype, glyphs rasterised once per (code point, scale) into 8-bit
// coverage bitmaps and blended into a `Canvas`.
//
// Text size is a cap height in pixels: the height of the face's capital S.
// Every byte of a text is one code point, its unsigned value 0-255; there is
// no multi-byte decoding, in drawing, measuring and kerning alike. Text from
// outside the game (paths, messages) comes as code points instead, made with
// `drawable_code_points` (enhance/drawable_text.h) and `shows`.
//
// Until a font has loaded every operation does nothing and `measure` gives 0,
// so callers need no checks of their own. The const operations fill the glyph
// cache and scratch buffers: one instance is never used from two threads at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "enhance/banner_shader.h"
#include "enhance/canvas.h"

struct stbtt_fontinfo;

namespace quorlix::enhance {

inline constexpr std::string_view kFreckleFont = "FreckleFace-Regular.ttf";
inline constexpr std::string_view kNotoFont = "NotoSans-Regular.ttf";

// The font file the "hd_font" setting names: "noto" gives Noto Sans, anything
// else (the default "freckle" included) Freckle Face.
std::string_view hd_font_file(std::string_view setting);

// Where `HdText::load` looks, in order: `forced` (the QUORLIX_FONT switch, a
// full path, unchanged) when not null, then base + "/fonts/",
// base + "/../assets/fonts/" and "assets/fonts/" (relative to the working
// folder), each + the file name.
std::vector<std::string> font_candidates(std::string_view base_dir, std::string_view font_file,
                                         const char* forced);

// The message the owners print when `load` fails.
std::string font_missing_message(std::string_view font_file, std::string_view base_dir);

class HdText {
public:
    struct Glyph {
        std::vector<std::uint8_t> bitmap;  // w x h coverage values, rows top to bottom; empty for no ink
        int w = 0;
        int h = 0;
        int xoff = 0;  // of the bitmap's top-left pixel from the pen on the baseline
        int yoff = 0;  // negative for ink above the baseline
    };

    // Glyphs cached at once; the next new one empties the cache first.
    static constexpr std::size_t kCacheLimit = 4096;

    HdText();
    ~HdText();
    HdText(const HdText&) = delete;
    HdText& operator=(const HdText&) = delete;

    // Finds the font along `font_candidates` (the first non-empty file ends the
    // search, even when it then fails to parse) and loads it as `load_bytes`
    // does. Prints nothing: the caller reports a false result.
    bool load(std::string_view base_dir, int hd_scale, std::string_view font_file, const char* forced);

    // Parses a font file's bytes. On success the font replaces the previous one
    // and the size becomes a cap height of 8 x hd_scale. A file that fails the
    // checks or that stb_truetype rejects changes nothing: the previous font,
    // if any, stays loaded and usable.
    bool load_bytes(std::vector<std::uint8_t> bytes, int hd_scale);

    // Sets the cap height in pixels; does nothing before a font has loaded.
    // Users that change the size put the previous `px()` back afterwards.
    void set_px(int px);

    bool loaded() const { return info_ != nullptr; }
    int px() const { return px_; }
    float scale() const { return scale_; }          // font units to pixels at the current size
    float ref_scale() const { return ref_scale_; }  // the scale of a 100-pixel line height
    float ref_cap() const { return ref_cap_; }      // the capital S's height at ref_scale
    std::size_t cached_glyphs() const { return cache_.size(); }

    // The text's width in pixels at the current size: the rounded pen advance,
    // kerning included, the last glyph's advance counted.
    int measure(std::string_view text) const;
    int measure(std::u32string_view text) const;

    // Whether the font draws the code point as something a reader sees: it
    // maps it to a glyph with an outline. A character without one (a space
    // other than ASCII's, a zero-width joiner) would look like a plain space
    // or like nothing at all.
    bool shows(char32_t code_point) const;

    // The glyph of a code point at the current size, rasterised on first use.
    // The reference stays valid until the cache is next emptied.
    const Glyph& glyph(int code_point) const;

    // Draws with the pen starting at x and the baseline on row y.
    void draw(Canvas canvas, int x, int y, std::string_view text, Rgb colour) const;
    void draw(Canvas canvas, int x, int y, std::u32string_view text, Rgb colour) const;

    // As `draw`, each pixel coloured by the shader.
    void draw_banner(Canvas canvas, int x, int y, std::string_view text, const BannerShader& shader) const;

private:
    template <typename Text>
    int measure_text(Text text) const;
    template <typename Text, typename ColourAt>
    void blend_text(Canvas canvas, int x, int y, Text text, ColourAt&& colour_at) const;
    void rasterise(int index, Glyph& g) const;
    int glyph_index(int code_point) const;
    float advance(int code_point) const;
    float kern(int left, int right) const;

    mutable std::unordered_map<std::uint64_t, Glyph> cache_;
    mutable std::vector<float> col_jitter_;
    mutable std::vector<std::uint8_t> col_done_;
    std::vector<std::uint8_t> font_data_;
    int px_ = 0;
    float scale_ = 0.0F;
    const stbtt_fontinfo* info_ = nullptr;  // points into info_storage_, which reads font_data_
    std::unique_ptr<stbtt_fontinfo> info_storage_;
    float ref_scale_ = 0.0F;
    float ref_cap_ = 0.0F;
};

}  // namespace quorlix::enhance
