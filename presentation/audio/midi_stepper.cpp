/*
 * Turns blocks of time into MIDI messages for a loaded sequence. Each block's budget is spent on
 * the waits between events, and `carried`, `pass_time` and the position live in the sequence, so
 * the next block resumes where this one ended.
 */
#include "presentation/audio/midi_stepper.h"

#include <algorithm>

namespace quorlix::presentation {

double midi_units_per_tick(const MidiSequencer& seq, double units_per_second) {
    const int division = seq.division > 0 ? seq.division : kMidiDefaultDivision;
    return static_cast<double>(seq.tempo) / 1000000.0 * units_per_second / division;
}

void midi_all_notes_off(const MidiSend& send) {
    for (int c = 0; c < 16; ++c) send(static_cast<std::uint8_t>(0xB0 + c), 123, 0);
}

void step_midi_sequence(MidiSequencer& seq, double budget, double units_per_second, const MidiSend& send) {
    if (seq.events.empty() || !(budget > 0)) return;
    double per_tick = midi_units_per_tick(seq, units_per_second);
    for (;;) {
        if (seq.next >= seq.events.size()) {
            // Less than one unit in a whole pass: sending the song again in this
            // block would repeat it without end. Start over and end the block.
            const bool empty_pass = seq.pass_time < 1.0;
            midi_all_notes_off(send);
            seq.next = 0;
            seq.tick = seq.start_tick;
            seq.tempo = seq.start_tempo;
            seq.carried = 0;
            seq.pass_time = 0;
            per_tick = midi_units_per_tick(seq, units_per_second);
            if (empty_pass) return;
        }
        const MidiEventMsg& e = seq.events[seq.next];
        // The unsigned tick difference stays right even where the tick count has wrapped. With a
        // gap of 10 units and blocks of 4, `carried` goes to 4, then 8; the third block waits 2,
        // sends the event and has 2 left.
        const double wait = static_cast<double>(e.tick - seq.tick) * per_tick - seq.carried;
        if (wait > budget) {
            seq.carried += budget;
            seq.pass_time += budget;
            return;
        }
        seq.carried = 0;
        seq.tick = e.tick;
        if (e.is_tempo()) {
            seq.tempo = e.tempo;
            // Later waits in this same block must already use the new tempo.
            per_tick = midi_units_per_tick(seq, units_per_second);
        } else {
            send(e.status, e.data1, e.data2);
        }
        ++seq.next;
        // A wait that rounding left below zero must not add to the budget.
        const double spent = std::max(wait, 0.0);
        seq.pass_time += spent;
        budget -= spent;
        if (!(budget > 0)) return;
    }
}

}  // namespace quorlix::presentation
