/* A stand-in for the MT-32 emulation library: the seven C functions the
 * program looks up, recording every call as one line of text. It accepts any
 * ROM file that opens, opens once two ROMs were added, and renders a square
 * wave while a note is held. The log is read back with fake_mt32emu_log() and,
 * when FAKE_MT32EMU_LOG names a file, also appended there. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct Handler Handler;
typedef struct {
    const void* v0;
} HandlerRef;
typedef int (*VersionFn)(HandlerRef);
typedef int (*OverflowFn)(void*);

typedef struct {
    int roms;
    int opened;
    int notes;
    unsigned phase;
} Context;

static char* g_log = NULL;
static size_t g_len = 0;

static void note(const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n >= sizeof line) n = (int)sizeof line - 1;
    char* grown = realloc(g_log, g_len + (size_t)n + 2);
    if (grown == NULL) return;
    g_log = grown;
    memcpy(g_log + g_len, line, (size_t)n);
    g_len += (size_t)n;
    g_log[g_len++] = '\n';
    g_log[g_len] = '\0';
    const char* path = getenv("FAKE_MT32EMU_LOG");
    if (path != NULL) {
        FILE* f = fopen(path, "a");
        if (f != NULL) {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
    }
}

void fake_mt32emu_reset(void);

const char* fake_mt32emu_log(void) {
    return g_log != NULL ? g_log : "";
}

/* The log dies with the library, which the program may unload. */
__attribute__((destructor)) static void drop_log(void) {
    fake_mt32emu_reset();
}

void fake_mt32emu_reset(void) {
    free(g_log);
    g_log = NULL;
    g_len = 0;
}

void* mt32emu_create_context(HandlerRef handler, void* instance) {
    /* The handler's first slot answers its version, the seventh the queue overflow. */
    const void* const* slots = (const void* const*)handler.v0;
    int version = -1;
    int overflow = -1;
    if (slots != NULL) {
        VersionFn get_version;
        OverflowFn on_overflow;
        memcpy(&get_version, &slots[0], sizeof get_version);
        memcpy(&on_overflow, &slots[6], sizeof on_overflow);
        version = get_version(handler);
        overflow = on_overflow(instance);
    }
    note("create version=%d overflow=%d instance=%s", version, overflow, instance == NULL ? "null" : "set");
    return calloc(1, sizeof(Context));
}

int mt32emu_add_rom_file(void* context, const char* path) {
    const char* base = strrchr(path, '/');
    base = base != NULL ? base + 1 : path;
    FILE* f = fopen(path, "rb");
    if (f == NULL) {
        note("add_rom %s rejected", base);
        return -1;
    }
    fclose(f);
    ((Context*)context)->roms++;
    note("add_rom %s", base);
    return ((Context*)context)->roms;
}

void mt32emu_set_stereo_output_samplerate(void* context, double rate) {
    (void)context;
    note("rate %.0f", rate);
}

int mt32emu_open_synth(void* context) {
    Context* c = context;
    if (c->roms < 2) {
        note("open refused");
        return -2;
    }
    c->opened = 1;
    note("open");
    return 0;
}

int mt32emu_play_msg(void* context, uint32_t message) {
    Context* c = context;
    const unsigned status = message & 0xF0U;
    const unsigned velocity = (message >> 16) & 0x7FU;
    if (status == 0x90U && velocity > 0) c->notes++;
    if ((status == 0x80U || (status == 0x90U && velocity == 0)) && c->notes > 0) c->notes--;
    note("msg %06x", (unsigned)message);
    return 0;
}

void mt32emu_render_bit16s(void* context, int16_t* stream, uint32_t frames) {
    Context* c = context;
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = c->notes > 0 ? (int16_t)(((c->phase++ / 50U) & 1U) ? 8000 : -8000) : 0;
        stream[2 * i] = v;
        stream[2 * i + 1] = v;
    }
    note("render %u", (unsigned)frames);
}

void mt32emu_free_context(void* context) {
    note("free");
    free(context);
}
