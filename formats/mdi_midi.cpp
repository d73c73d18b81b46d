/*
 * Rewrites the first track of an MDI song as a fresh track behind the song's own header.
 * build_gm_midi checks the two chunk ids, writes the opening programs and volumes into a TrackOut,
 * lets convert_events append what it keeps of the song, and puts a new chunk length in front of
 * the result. TrackOut carries the timing: time is added as events are read and spent by the next
 * event written, so dropping an event does not shift those after it. finish must run after the
 * last event and before the bytes are copied out.
 */
#include "formats/mdi_midi.h"

#include <algorithm>
#include <utility>

#include "formats/midi_vlq.h"

namespace quorlix::formats {
namespace {

// Four groups of 7 bits. TrackOut caps its pending time at the same value write_vlq can store, so
// a sum of long gaps saturates here.
constexpr std::uint64_t kVlqMax = (1U << 28) - 1;
// One above the highest MIDI data byte, so a single `< kSilent` test rules out both an idle
// channel and a damaged note byte of 128 or more.
constexpr std::uint8_t kSilent = 128;  // sounding-note table: no note

// Indexed by zero-based source channel, holding zero-based output channels. Here sources 4 and 5
// share output 5, and sources 6 to 15 go to 9.
constexpr std::array<std::uint8_t, 16> k0 = {1, 2, 3, 4, 5, 5, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr std::array<std::uint8_t, 16> k4 = {1, 2, 3, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr std::array<std::uint8_t, 16> k5 = {1, 2, 3, 4, 5, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr std::array<std::uint8_t, 16> kDefault = {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// The converted track: events with the pending delta time of dropped events.
class TrackOut {
public:
    // Time collects until event() spends it: a dropped control change at delta 10 followed by a
    // note at delta 5 gives the note a delta of 15.
    void add_delta(std::uint64_t delta) { pending_ = std::min(pending_ + delta, kVlqMax); }

    // The status byte is written in full, without running status, so events can be dropped or
    // inserted without changing how their neighbours decode.
    void event(std::initializer_list<std::uint8_t> bytes) {
        write_vlq(out_, pending_);
        pending_ = 0;
        out_.insert(out_.end(), bytes);
    }

    void meta(std::uint8_t type, ByteSpan data) {
        event({0xFF, type});
        write_vlq(out_, data.size());
        out_.insert(out_.end(), data.begin(), data.end());
    }

    // A song's own end-of-track event passes through convert_events and leaves these three bytes
    // last; otherwise one is added with delta 0. The size test keeps `end() - 3` inside the
    // buffer.
    void finish() {
        static constexpr std::uint8_t kEnd[] = {0xFF, 0x2F, 0x00};
        if (out_.size() < 3 || !std::equal(std::begin(kEnd), std::end(kEnd), out_.end() - 3)) {
            out_.insert(out_.end(), {0x00, 0xFF, 0x2F, 0x00});
        }
    }

    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
    std::uint64_t pending_ = 0;
};

// Needs pos <= end <= data.size(): the unsigned `end - pos` differences below would wrap
// otherwise. The normal way out is the delta read that fails once pos reaches end.
void convert_events(ByteSpan data, std::size_t pos, std::size_t end, int track_id, bool remap,
                    TrackOut& out) {
    const std::array<std::uint8_t, 16>& folding = channel_remap(track_id);
    // Kept by source channel, not output channel, so two sources folded onto one output still
    // track their own notes.
    std::array<std::uint8_t, 16> sounding;
    sounding.fill(kSilent);
    std::uint8_t running = 0;
    while (true) {
        const VlqRead delta = read_vlq(data, pos, end);
        if (!delta.complete || pos >= end) return;
        out.add_delta(delta.value);

        std::uint8_t status = data[pos];
        if (status >= 0x80) {
            ++pos;
            // Meta and system events leave the earlier running status in force.
            if (status < 0xF0) running = status;
        } else if (running != 0) {
            // The byte just read is already the first data byte, so pos stays on it.
            status = running;
        } else {
            return;
        }

        if (status == 0xFF) {
            if (pos >= end) return;
            const std::uint8_t type = data[pos++];
            const VlqRead count = read_vlq(data, pos, end);
            // A length running past the track is cut to the bytes left, and out.meta writes the
            // shortened length.
            const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(count.value, end - pos));
            const ByteSpan meta(data.data() + pos, len);
            pos += len;
            if (type != 0x7F) out.meta(type, meta);
            continue;
        }
        if (status >= 0xF0) {
            const VlqRead count = read_vlq(data, pos, end);
            pos += static_cast<std::size_t>(std::min<std::uint64_t>(count.value, end - pos));
            continue;
        }

        const std::uint8_t type = status & 0xF0;
        const std::size_t need = (type == 0xC0 || type == 0xD0) ? 1 : 2;
        if (end - pos < need) return;
        const std::uint8_t d1 = data[pos];
        const std::uint8_t d2 = need == 2 ? data[pos + 1] : 0;
        pos += need;
        const std::size_t s = status & 0x0F;
        // Tested after pos has passed the data bytes, so the next delta is read from the right
        // place.
        if (remap && (type == 0xA0 || type == 0xB0 || type == 0xD0 || type == 0xE0)) continue;
        const auto o = static_cast<std::uint8_t>(remap ? folding[s] : s);

        if (type == 0x90 && d2 > 0) {
            // The note off takes the pending time and the new note follows at delta 0. With 60
            // sounding, a 64 after 24 ticks becomes off 60 at delta 24, then on 64 at delta 0.
            if (sounding[s] < kSilent) out.event({static_cast<std::uint8_t>(0x80 | o), sounding[s], 0});
            out.event({static_cast<std::uint8_t>(0x90 | o), d1, d2});
            sounding[s] = d1;
        } else if (type == 0x90) {
            // A note on with velocity 0 counts as a note off. It ends the note on record, whatever
            // d1 says, and writes nothing on a silent channel.
            if (sounding[s] < kSilent) out.event({static_cast<std::uint8_t>(0x80 | o), sounding[s], 0});
            sounding[s] = kSilent;
        } else if (type == 0x80) {
            // Quirk: a note off for note 0 ends whatever note the channel sounds.
            const std::uint8_t note = d1 != 0 ? d1 : sounding[s];
            if (note < kSilent) {
                out.event({static_cast<std::uint8_t>(0x80 | o), note, static_cast<std::uint8_t>(d2 & 127)});
                sounding[s] = kSilent;
            }
        } else if (need == 1) {
            out.event({static_cast<std::uint8_t>(type | o), d1});
        } else {
            out.event({static_cast<std::uint8_t>(type | o), d1, d2});
        }
    }
}

}  // namespace

int mdi_track_id(const std::string& name) {
    static const std::map<std::string, int> kIds = {
        {"mort.mdi", 0},  {"bonus.mdi", 1}, {"bonusbuz.mdi", 1}, {"zul1.mdi", 2}, {"zul6.mdi", 3},
        {"rocky.mdi", 4}, {"boy16.mdi", 5}, {"intro.mdi", 6},    {"fin.mdi", 7},  {"zul8.mdi", 8},
    };
    const auto it = kIds.find(name);
    return it == kIds.end() ? -1 : it->second;
}

const std::map<int, int>* roland_program_map(int id) {
    static const std::map<int, std::map<int, int>> kMap = {
        {0, {{1, 14}, {2, 34}, {3, 32}, {4, 56}, {5, 77}, {10, 0}}},
        {1, {{1, 69}, {2, 26}, {3, 44}, {4, 30}, {5, 24}, {6, 63}, {10, 0}}},
        {2, {{1, 28}, {2, 98}, {3, 44}, {4, 30}, {5, 117}, {6, 37}, {10, 0}}},
        {3, {{1, 66}, {2, 92}, {3, 39}, {4, 30}, {5, 104}, {6, 43}, {10, 0}}},
        {4, {{1, 30}, {2, 78}, {3, 15}, {4, 95}, {5, 122}, {10, 0}}},
        {5, {{1, 30}, {2, 78}, {3, 15}, {4, 39}, {5, 87}, {10, 0}}},
        {6, {{1, 63}, {2, 98}, {3, 44}, {4, 7}, {5, 43}, {6, 113}, {10, 0}}},
        {7, {{1, 8}, {2, 98}, {3, 44}, {4, 30}, {5, 43}, {6, 25}, {10, 0}}},
        {8, {{1, 30}, {2, 97}, {3, 43}, {4, 68}, {5, 98}, {6, 51}, {10, 0}}},
    };
    const auto it = kMap.find(id);
    return it == kMap.end() ? nullptr : &it->second;
}

// Apply it once per program: 30 becomes 39, but a second pass would turn that 39 into 95.
int mt32_to_gm(int program) {
    static const std::map<int, int> kMap = {
        {7, 3},   {8, 16},   {14, 19}, {15, 21}, {24, 62},  {25, 62},   {26, 63},   {28, 38},
        {30, 39}, {32, 88},  {34, 52}, {37, 99}, {39, 95},  {43, 90},   {44, 81},   {51, 45},
        {56, 43}, {63, 104}, {66, 33}, {68, 36}, {69, 37},  {77, 75},   {78, 65},   {87, 22},
        {92, 60}, {95, 61},  {97, 11}, {98, 11}, {104, 12}, {113, 117}, {117, 116}, {122, 55},
    };
    const auto it = kMap.find(program);
    return it == kMap.end() ? program : it->second;
}

const std::array<std::uint8_t, 16>& channel_remap(int id) {
    switch (id) {
        case 0:
            return k0;
        case 4:
            return k4;
        case 5:
            return k5;
        default:
            return kDefault;
    }
}

void write_vlq(Bytes& out, std::uint64_t value) {
    // The cap also holds n to 4, the size of groups.
    value = std::min(value, kVlqMax);
    std::uint8_t groups[4];
    int n = 0;
    // Groups are collected lowest first and written in reverse, with the top bit set on those
    // before the last: 200 splits into 72 and 1 and is written as 0x81 0x48. The do loop gives 0
    // its one byte.
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

Bytes build_gm_midi(ByteSpan mdi, int track_id, bool remap, bool general_midi) {
    const ByteView view(mdi);
    auto unchanged = [&] { return Bytes(mdi.begin(), mdi.end()); };
    if (!view.has(0, 14) || view.u32be(0) != 0x4D546864U) return unchanged();  // "MThd"
    const std::uint64_t header_len = view.u32be(4);
    // The range includes the track's own 8-byte chunk header, so start lies within the file and
    // end cannot fall below it. The 64-bit header_len keeps a huge stored length from wrapping the
    // sum.
    if (!view.has(0, header_len + 16) || view.u32be(8 + header_len) != 0x4D54726BU)
        return unchanged();  // "MTrk"

    // With a 6-byte header, "MTrk" is at 14, its length at 18 and the first event at 22.
    const std::uint64_t start = 16 + header_len;
    const std::uint64_t end = std::min<std::uint64_t>(start + view.u32be(12 + header_len), mdi.size());

    TrackOut track;
    if (const std::map<int, int>* programs = roland_program_map(track_id)) {
        // Quirk: channels folded onto one output channel each send their program
        // there in turn, so the program of the highest key stays in force.
        for (const auto& [key, program] : *programs) {
            // For song 4 with remapping, keys 4 and 5 both land on channel 4, which is sent
            // program 95 and then 122.
            const auto o =
                static_cast<std::uint8_t>(remap ? channel_remap(track_id)[(key - 1) & 15] : key - 1);
            const int p = general_midi ? mt32_to_gm(program) : program;
            track.event({static_cast<std::uint8_t>(0xC0 | o), static_cast<std::uint8_t>(p)});
            // Written straight to the track, so this volume is kept even when remapping drops the
            // song's own control changes.
            track.event({static_cast<std::uint8_t>(0xB0 | o), 7, 127});
        }
    }
    convert_events(mdi, static_cast<std::size_t>(start), static_cast<std::size_t>(end), track_id, remap,
                   track);
    track.finish();

    const Bytes& body = track.bytes();
    // Quirk: the header keeps the song's track count although one track follows;
    // the sequencer reads only the first track.
    Bytes out(mdi.begin(), mdi.begin() + static_cast<std::ptrdiff_t>(8 + header_len));
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    const auto len = static_cast<std::uint32_t>(body.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
                           static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace quorlix::formats
