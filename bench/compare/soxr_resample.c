/* Reference resampler for bench/compare: a 32-bit float WAV through libsoxr on one thread, at a given
 * precision (20 bits by default, libsoxr's "high quality"), in blocks like a player would feed it.
 *
 *   soxr_resample IN.wav OUT.wav RATE [BITS] [REPEAT]
 *
 * Prints the CPU time spent inside soxr_process per pass (best of REPEAT) as a RESULT line. */
#include <soxr.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Resamples one WAV file with libsoxr and times the conversion. The input is read whole, its
   chunks are walked to find the format and the samples, and the samples are then converted in one
   or more passes. Each pass starts a new resampler and writes over the same output buffer, so the
   file saved at the end holds the last pass while the printed time is the smallest. Errors go
   through a helper that exits the process, so the steps after a check can rely on it. */
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts); /* CPU time, like dsptool */
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

/* Builds the value byte by byte, so the pointer needs no alignment and the host's byte order
   doesn't matter. */
static uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

static void die(const char* msg)
{
    fprintf(stderr, "soxr_resample: %s\n", msg);
    exit(1);
}

int main(int argc, char** argv)
{
    if (argc < 4)
        die("usage: soxr_resample IN.wav OUT.wav RATE [BITS] [REPEAT]");
    const double outRate = atof(argv[3]);
    const double bits = argc > 4 ? atof(argv[4]) : 20.0;
    const int repeat = argc > 5 ? atoi(argv[5]) : 1;

    FILE* f = fopen(argv[1], "rb");
    if (!f)
        die("cannot open input");
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* file = malloc((size_t)size);
    if (!file || fread(file, 1, (size_t)size, f) != (size_t)size)
        die("cannot read input");
    fclose(f);
    if (size < 12 || memcmp(file, "RIFF", 4) || memcmp(file + 8, "WAVE", 4))
        die("not a WAV file");

    /* Walk the chunks for fmt and data; only 32-bit float input is taken. */
    unsigned channels = 0, inRate = 0, tag = 0, bitsPerSample = 0;
    const float* samples = NULL;
    size_t frames = 0;
    for (long pos = 12; pos + 8 <= size;) {
        const uint32_t len = le32(file + pos + 4);
        const unsigned char* body = file + pos + 8;
        /* Checked before the body is touched, so the fmt fields and the sample copy below stay
           inside the file buffer. */
        if ((long)len > size - pos - 8)
            die("truncated chunk");
        if (!memcmp(file + pos, "fmt ", 4) && len >= 16) {
            tag = body[0] | body[1] << 8;
            channels = body[2] | body[3] << 8;
            inRate = le32(body + 4);
            bitsPerSample = body[14] | body[15] << 8;
            /* 0xFFFE marks the extensible WAV format, where the real format code is the first two
               bytes of the sub-format at offset 24; hence at least 26 bytes. */
            if (tag == 0xFFFE && len >= 26)
                tag = body[24] | body[25] << 8;
        } else if (!memcmp(file + pos, "data", 4)) {
            /* Rounds down to whole frames: 20 bytes of stereo give 20 / 8 = 2. With no fmt chunk
               seen yet, channels is 0 and the test avoids dividing by it. */
            frames = channels ? len / (4 * channels) : 0;
            /* The extra byte keeps the request above zero, so NULL can only mean failure. */
            float* copy = malloc(frames * channels * sizeof(float) + 1); /* aligned copy of the samples */
            if (!copy)
                die("out of memory");
            memcpy(copy, body, frames * channels * sizeof(float));
            samples = copy;
        }
        /* RIFF pads chunks to an even length: a 5-byte body moves pos by 8 + 5 + 1 = 14. */
        pos += 8 + (long)len + (len & 1);
    }
    if (tag != 3 || bitsPerSample != 32 || !samples || channels == 0)
        die("input must be 32-bit float WAV");

    /* In frames, with 4096 to spare for rounding and the flushed tail: 44100 frames from 44.1 to
       48 kHz give 48000 + 4096 = 52096. */
    const size_t outCap = (size_t)((double)frames * outRate / inRate) + 4096;
    float* out = malloc(outCap * channels * sizeof(float));
    if (!out)
        die("out of memory");

    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    quality.precision = bits;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1); /* one thread, like the player's converter */

    double best = 1e30;
    size_t produced = 0;
    for (int pass = 0; pass < (repeat > 0 ? repeat : 1); ++pass) {
        soxr_error_t err = NULL;
        /* Created before the clock starts, so filter design isn't counted. */
        soxr_t soxr = soxr_create(inRate, outRate, channels, &err, &io, &quality, &runtime);
        if (err)
            die(err);
        const size_t block = 4096;
        produced = 0;
        const double t0 = now();
        for (size_t done = 0; done < frames;) {
            size_t n = frames - done < block ? frames - done : block;
            size_t idone = 0, odone = 0;
            err = soxr_process(soxr, samples + done * channels, n, &idone, out + produced * channels, outCap - produced,
                               &odone);
            if (err)
                die(err);
            /* Advances by what soxr took, which may be less than the block offered. */
            done += idone;
            produced += odone;
        }
        for (;;) { /* flush the tail */
            size_t odone = 0;
            /* NULL input tells soxr the stream has ended; calls repeat until nothing more comes
               out. */
            err = soxr_process(soxr, NULL, 0, NULL, out + produced * channels, outCap - produced, &odone);
            if (err)
                die(err);
            produced += odone;
            if (odone == 0)
                break;
        }
        const double spent = now() - t0;
        if (spent < best)
            best = spent;
        soxr_delete(soxr);
    }
    printf("soxr %s: %.0f -> %.0f Hz, precision %.0f bits, passband end %.3f, 1 thread\n", soxr_version(),
           (double)inRate, outRate, bits, quality.passband_end);
    /* audio_s is the input's duration, so audio_s / convert_s is the speed relative to real time. */
    printf("RESULT audio_s=%.6f convert_s=%.6f\n", (double)frames / inRate, best);

    /* Write the output as 32-bit float WAV. */
    FILE* o = fopen(argv[2], "wb");
    if (!o)
        die("cannot create output");
    unsigned char h[58];
    const uint32_t dataBytes = (uint32_t)(produced * channels * 4);
    memcpy(h, "RIFF", 4);
    /* The RIFF size leaves out its own first 8 bytes: 58 - 8 = 50 header bytes plus the data. */
    put32(h + 4, 50 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    /* 18 rather than 16 because the fmt body ends with a two-byte extension size, zero here. */
    put32(h + 16, 18);
    h[20] = 3, h[21] = 0, h[22] = (unsigned char)channels, h[23] = 0;
    put32(h + 24, (uint32_t)outRate);
    put32(h + 28, (uint32_t)outRate * channels * 4);
    h[32] = (unsigned char)(channels * 4), h[33] = 0, h[34] = 32, h[35] = 0, h[36] = 0, h[37] = 0;
    memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    /* The fact chunk counts frames per channel, not samples of all channels. */
    put32(h + 46, (uint32_t)produced);
    memcpy(h + 50, "data", 4);
    put32(h + 54, dataBytes);
    if (fwrite(h, 1, 58, o) != 58 || fwrite(out, 4, produced * channels, o) != produced * channels)
        die("write failed");
    fclose(o);
    free(out);
    free((void*)samples);
    free(file);
    return 0;
}
