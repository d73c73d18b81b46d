/*
 * Builds the Enhanced look's hooks for text screens, lays out and draws their vector rows, and
 * runs a screen body with them. `text_screen` makes the hooks, or leaves them empty, points the
 * presenter's captures at the dump folder and calls the body; `make_text_page` copies the hooks
 * into the page a body draws on. A call of the present hook polls events, shows the picture, lays
 * the rows over it, captures and then presents. The hooks hold plain pointers to the surface and
 * the dump tag, so both must outlive them.
 */
#include "presentation/screens/text_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

constexpr formats::Rgb kRowColour{235, 235, 235};
constexpr std::size_t kTextColourIndex = 15;

}  // namespace

TextScreenDeps text_screen_deps(LevelSurface& surface, int frame_ms) {
    // `unthrottled` keeps its default of false here, so a caller that wants no delay has to set it
    // on the returned value.
    return TextScreenDeps{&surface, frame_ms};
}

// Centres the label column, the gap and the value column as one block. Both columns depend on the
// font's measurements and on the whole row list, so drawing has to use the same rows that were
// measured, probes included.
RowColumns row_columns(int width, const enhance::HdText& text, const std::vector<HdTextRow>& rows) {
    int label_width = 0;
    for (const char* label : {"BONUS:", "LIFE:", "SCORE:"})
        label_width = std::max(label_width, text.measure(label));
    const int gap = static_cast<int>(std::lround(width * 16 / 320.0));
    // Six digits are the least width of the value column, so short values do not shift the block;
    // a wider value or probe widens it.
    int value_width = text.measure("888888");
    for (const HdTextRow& row : rows) {
        if (row.style == HdTextRow::value || row.style == HdTextRow::probe) {
            value_width = std::max(value_width, text.measure(row.text));
        }
    }
    RowColumns c;
    // The block's left edge plus the label column. At width 320 with both columns 48 wide, the gap
    // is 16 and the block 112, so the right edge is 48 + 160 - 56 = 152 and the values start at
    // 168.
    c.label_right = label_width + width / 2 - (value_width + label_width + gap) / 2;
    c.value_x = c.label_right + gap;
    return c;
}

void draw_tally_rows_overlay(enhance::Canvas canvas, const enhance::HdText& text,
                             const std::vector<HdTextRow>& rows) {
    const RowColumns c = row_columns(canvas.width, text, rows);
    for (const HdTextRow& row : rows) {
        if (row.style == HdTextRow::probe) continue;
        // The cast cuts off the fraction, so the added half rounds to the nearest row: on a canvas
        // 1080 high, row 101 gives 545.4 + 0.5 and lands on 545.
        const int y = static_cast<int>(canvas.height / 200.0 * row.y + 0.5);
        int x = c.value_x;
        if (row.style == HdTextRow::label) {
            x = c.label_right - text.measure(row.text);
        } else if (row.style == HdTextRow::centred) {
            x = canvas.width / 2 - text.measure(row.text) / 2;
        }
        text.draw(canvas, x, y, row.text, kRowColour);
    }
}

std::uint64_t text_rows_key(const std::vector<HdTextRow>& rows) {
    // Apart from the level views' overlay keys, which fold other values.
    std::uint64_t h = formats::hash_text("text screen rows");
    // The row count and, below, each text's length go in ahead of the contents, so that moving a
    // character from one row to the next changes what is hashed.
    h = formats::hash_mix(h, rows.size());
    for (const HdTextRow& row : rows) {
        h = formats::hash_mix(h, static_cast<std::uint32_t>(row.y));
        h = formats::hash_mix(h, static_cast<std::uint32_t>(row.style));
        h = formats::hash_mix(h, row.text.size());
        h = formats::hash_text(row.text, h);
    }
    // Keeps the promise that a key is never 0; a hash of 0 shares the key 1.
    return h != 0 ? h : 1;
}

TextScreenHd make_text_screen_hd(const TextScreenDeps& deps, const OptionalText& dump_folder,
                                 const char* dump_tag) {
    LevelSurface* surface = deps.surface;
    TextScreenHd hd;
    hd.text = surface != nullptr ? &surface->text : nullptr;
    hd.scale = surface != nullptr ? surface->scale : 1;
    // The scale is copied when the hook is made, while the present hook reads the surface's scale
    // at every frame. If the surface's scale changes in between, pictures already upscaled no
    // longer have the new output size, so hooks should be made anew after such a change.
    hd.upscale = [surface, scale = hd.scale](const std::vector<std::uint8_t>& picture) {
        if (surface != nullptr) {
            const enhance::Rgba up = enhance::upscale_rgba(picture, 320, 200, scale, surface->hd_profile,
                                                           surface->services.upscale);
            return std::vector<std::uint8_t>(up.begin(), up.end());
        }
        // Without a surface there is no session to report to: the copy is
        // counted in figures nobody reads.
        enhance::UpscaleStats unread;
        const enhance::Rgba up = enhance::upscale_rgba(picture, 320, 200, scale, "native", unread);
        return std::vector<std::uint8_t>(up.begin(), up.end());
    };
    // The dump count sits behind a shared pointer because the hooks are copied into pages: all
    // copies go on counting from one number, where a plain captured int would start separately in
    // each copy.
    auto dumps = std::make_shared<int>(0);
    hd.present = [surface, frame_ms = deps.frame_ms, unthrottled = deps.unthrottled, dump_folder, dump_tag,
                  dumps](const std::vector<std::uint8_t>& picture, int width, int height,
                         const std::vector<HdTextRow>& rows) {
        SDL_Renderer* renderer = surface != nullptr ? surface->renderer : nullptr;
        // Polled before anything is drawn, so a close request ends the screen without another
        // frame.
        if (!poll_screen_events(surface != nullptr ? surface->window : nullptr)) return false;
        if (!picture.empty() && surface != nullptr) {
            const int scale = std::max(surface->scale, 1);
            const std::size_t expected =
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
            // Only a picture of exactly width * height * 4 bytes is uploaded. With another size
            // the texture is shown as it already stands.
            if (picture.size() == expected)
                surface->upload(picture, width / scale, LevelSurface::Res::output);
            show_texture(surface->services.sharp, renderer, surface->texture, nullptr);
        } else if (surface != nullptr) {
            show_texture(surface->services.sharp, renderer, nullptr, nullptr);
        }
        if (!rows.empty() && surface != nullptr) {
            TextOverlay& overlay = surface->overlay;
            int out_width = 0;
            int out_height = 0;
            // Unchanged rows show the overlay drawn for them again: a screen
            // holds its text for many frames.
            const bool draw =
                overlay.begin(renderer, surface->text, out_width, out_height, text_rows_key(rows));
            if (draw) draw_tally_rows_overlay(overlay.canvas(), surface->text, rows);
            // After `begin`, the overlay is flushed if it was just drawn or if it can be reused;
            // with neither, this frame goes out without its rows.
            if (draw || overlay.reuse) {
                overlay.flush(renderer, surface->overlay_target.width, surface->overlay_target.height);
            }
        }
        // Without a surface there is no session whose run the failure ends.
        DumpNumbers unread;
        DumpNumbers& session_dumps = surface != nullptr ? surface->services.dumps : unread;
        // Comes before the present, so when the capture ends the screen its last frame is dumped
        // but not presented.
        if (!capture_gate_frame(renderer, text_or_null(dump_folder), dump_tag, *dumps, session_dumps))
            return false;
        if (surface != nullptr) surface->services.output.present(renderer);
        // A fixed wait after the present, not a deadline: the time spent drawing comes on top of
        // `frame_ms`.
        if (!unthrottled && frame_ms > 0) SDL_Delay(static_cast<std::uint32_t>(frame_ms));
        return true;
    };
    return hd;
}

bool text_screen(ScreenPresenter& presenter, const TextScreenDeps& deps, bool hd,
                 const OptionalText& dump_folder, const char* dump_tag,
                 const std::function<bool(const TextScreenHd&)>& body) {
    const TextScreenHd hooks = hd ? make_text_screen_hd(deps, dump_folder, dump_tag) : TextScreenHd{};
    presenter.capture_folder = text_or_null(dump_folder);
    presenter.capture_tag = dump_tag;
    // Numbering starts again for each screen; the folder is cleared after the body, so later
    // frames of the presenter are not captured under this screen's tag.
    presenter.capture_count = 0;
    const bool result = body(hooks);
    presenter.capture_folder = nullptr;
    return result;
}

TextPage make_text_page(const std::vector<formats::Sprite>* glyphs, const std::vector<formats::Rgb>* palette,
                        const PresentFn* present, const TextScreenHd& hooks) {
    // The glyphs, palette, present function and font are borrowed and must outlive the page. The
    // two hooks are copied, and the copied present hook still shares its dump count with the
    // original.
    TextPage page;
    page.glyphs = glyphs;
    page.palette = palette;
    page.present = present;
    page.text = hooks.text;
    page.scale = hooks.scale;
    page.present_rows = hooks.present;
    page.upscale = hooks.upscale;
    return page;
}

formats::Rgb text_colour(const std::vector<formats::Rgb>* palette) {
    // Entry 15 needs at least 16 colours, so a palette of exactly 15 still gives black.
    if (palette == nullptr || palette->size() <= kTextColourIndex) return {0, 0, 0};
    return (*palette)[kTextColourIndex];
}

}  // namespace quorlix::presentation
