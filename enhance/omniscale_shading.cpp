// OmniScale's shading: each rule's formula, applied to every output pixel of
// the quarters that follow the rule. Every operation is the plain
// single-precision one in the order the rule gives, so all builds and thread
// counts give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "enhance/omniscale_parts.h"

namespace quorlix::enhance::omni {

namespace {

// Per channel: t = v * 255 + 0.5; 0 below zero, else the integer part of
// min(255, t).
inline void store_bytes(const Colour& v, std::uint8_t* px) {
#if defined(__GNUC__)
    using Byte4 = std::uint8_t __attribute__((vector_size(4)));
    Colour t = v * 255.0f + 0.5f;
    t = t < 0.0f ? Colour{} : t;
    t = t < 255.0f ? t : Colour{255.0f, 255.0f, 255.0f, 255.0f};
    const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(t, LaneMask), Byte4);
    std::memcpy(px, &bytes, 4);
#else
    for (int ch = 0; ch < 4; ++ch) {
        const float t = v[ch] * 255.0f + 0.5f;
        px[ch] = t < 0.0f ? 0 : static_cast<std::uint8_t>(static_cast<int>(std::min(255.0f, t)));
    }
#endif
}

// Shades every output pixel of the region with shade(px, py).
template <typename Shade>
void fill(const Region& r, Shade shade) {
    for (std::size_t j = r.j0; j < r.j1; ++j) {
        std::uint8_t* line = r.block + j * r.stride;
        const float py = r.at[j];
        for (std::size_t i = r.i0; i < r.i1; ++i) {
            store_bytes(shade(r.at[i], py), line + i * 4U);
        }
    }
}

// The colours a quarter's shading reads: w0, w1, w3 and w4.
struct Colours {
    Colour w0, w1, w3, w4;
};

Colour diagonal_fill(const Colours& c, bool across, float px, float py) {
    if (across) {
        return mix(c.w1, c.w3, (py - px) + 0.5f);
    }
    return mix(mix(weigh3(c.w1, 0.375f, c.w0, 0.25f, c.w3, 0.375f), c.w3, 2.0f * py), c.w1, 2.0f * px);
}

// Rules 10 and 11: D below the line, w4 above it, a ramp one output pixel wide.
Colour steep_ramp(const Colours& c, bool across, float px, float py, float dist, const Step& st) {
    if (dist > 1.0f + st.half_ps5) {
        return c.w4;
    }
    const Colour d = diagonal_fill(c, across, px, py);
    if (dist < 1.0f - st.half_ps5) {
        return d;
    }
    return mix(d, c.w4, ((dist + st.half_ps5) - 1.0f) / st.ps5);
}

Colours colours_of(const Source& s, const ShadeJob& job) {
    // Computed rather than chosen, like the region.
    const std::ptrdiff_t sx = 1 - 2 * static_cast<std::ptrdiff_t>(job.quarter & 1U);
    const std::ptrdiff_t sy = (1 - 2 * static_cast<std::ptrdiff_t>(job.quarter >> 1U)) * s.stride;
    const Colour* c = s.colour + job.at;
    return {c[-sy - sx], c[-sy], c[-sx], c[0]};
}

// Shades every quarter of `jobs` with formula(colours, d_across, px, py).
template <typename Formula>
void shade_all(std::span<const ShadeJob> jobs, const Source& s, const Layout& layout, Formula formula) {
    for (const ShadeJob& job : jobs) {
        const Colours c = colours_of(s, job);
        fill(layout.region(job), [&](float px, float py) { return formula(c, job.d_across, px, py); });
    }
}

}  // namespace

// Shades quarters that all follow `rule`. Quarters are gathered by rule
// first: the rule differs from one quarter to the next along an edge, and
// choosing the formula once for a whole batch keeps that choice out of the
// inner loops.
void shade_rule(int rule, std::span<const ShadeJob> jobs, const Source& s, const Layout& layout,
                const Step& st) {
    switch (rule) {
        case 1:
        case 12:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float) {
                return mix(c.w4, c.w3, 0.5f - px);
            });
        case 2:
        case 13:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float, float py) {
                return mix(c.w4, c.w1, 0.5f - py);
            });
        case 3:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float, float) { return c.w4; });
        case 4:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(c.w4, mix(c.w4, c.w0, 0.5f - px), 0.5f - py);
            });
        case 5:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(mix(weigh3(c.w0, 0.375f, c.w1, 0.25f, c.w4, 0.375f), c.w4 * 0.5f + c.w1 * 0.5f,
                               2.0f * px),
                           c.w4, 2.0f * py);
            });
        case 6:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(mix(weigh3(c.w0, 0.375f, c.w3, 0.25f, c.w4, 0.375f), c.w4 * 0.5f + c.w3 * 0.5f,
                               2.0f * py),
                           c.w4, 2.0f * px);
            });
        case 7:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool across, float px, float py) {
                const float dx = px - 0.5f;
                const float dy = py - 0.5f;
                const float dist = std::sqrt(dx * dx + dy * dy);
                if (dist < 0.5f - st.half_ps) {
                    return c.w4;
                }
                const Colour d = diagonal_fill(c, across, px, py);
                if (dist > 0.5f + st.half_ps) {
                    return d;
                }
                return mix(c.w4, d, ((dist - 0.5f) + st.half_ps) / st.ps);
            });
        case 8:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool, float px, float py) {
                const float dist = px - 2.0f * py;
                if (dist > st.half_ps5) {
                    return c.w1;
                }
                const Colour ramp = mix(c.w3, c.w4, px + 0.5f);
                if (dist < -st.half_ps5) {
                    return ramp;
                }
                return mix(ramp, c.w1, (dist + st.half_ps5) / st.ps5);
            });
        case 9:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool, float px, float py) {
                const float dist = py - 2.0f * px;
                if (dist > st.half_ps5) {
                    return c.w3;
                }
                // Quirk: this ramp runs along px, not py, unlike its mirror image in rule 8.
                const Colour ramp = mix(c.w1, c.w4, px + 0.5f);
                if (dist < -st.half_ps5) {
                    return ramp;
                }
                return mix(ramp, c.w3, (dist + st.half_ps5) / st.ps5);
            });
        case 10:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool across, float px, float py) {
                return steep_ramp(c, across, px, py, px + 2.0f * py, st);
            });
        case 11:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool across, float px, float py) {
                return steep_ramp(c, across, px, py, py + 2.0f * px, st);
            });
        case 14:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(c.w4, c.w0, ((1.0f - px) - py) / 2.0f);
            });
        case 15:
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool across, float px, float py) {
                const float dist = px + py;
                if (dist > 0.5f + st.half_ps) {
                    return c.w4;
                }
                const Colour d = diagonal_fill(c, across, px, py);
                if (dist < 0.5f - st.half_ps) {
                    return d;
                }
                return mix(d, c.w4, ((dist + st.half_ps) - 0.5f) / st.ps);
            });
        case 16:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(mix(c.w4, c.w3, 0.5f - px), mix(c.w1, (c.w1 + c.w3) / 2.0f, 0.5f - px), 0.5f - py);
            });
        case 17:
            return shade_all(jobs, s, layout, [](const Colours& c, bool, float px, float py) {
                return mix(mix(c.w4, c.w3, 0.5f - px), mix(c.w1, c.w0, 0.5f - px), 0.5f - py);
            });
        default:
            // Fallback with a diagonal bias of 0 or less (a positive bias, like
            // rule 3, made the quarter a copy).
            return shade_all(jobs, s, layout, [&st](const Colours& c, bool, float px, float py) {
                const float dist = px + py;
                if (dist > 0.5f + st.half_ps) {
                    return c.w4;
                }
                const Colour ramp = mix(c.w1, c.w3, (py - px) + 0.5f);
                if (dist < 0.5f - st.half_ps) {
                    return ramp;
                }
                return mix(ramp, c.w4, ((dist + st.half_ps) - 0.5f) / st.ps);
            });
    }
}

}  // namespace quorlix::enhance::omni
