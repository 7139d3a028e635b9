#!/usr/bin/python3
"""Signals and figures for bench/compare/run.sh.

  analyze.py gen WORKDIR      writes the generated inputs (32-bit float WAV)
  analyze.py report WORKDIR   reads the outputs and logs of run.sh, prints speed and quality figures

Quality is measured on spectra of a 2 s stretch taken well after the start (filter delays do not matter), with a
Kaiser window (beta 20, side lobes near -190 dB) so that 120 dB figures are not masked by leakage:
  THD+N    power in 20 Hz ... 20 kHz outside the 997 Hz tone's main lobe, over the tone's power
  ripple   spread (max - min) of the gains of a multitone (20 Hz ... 20 kHz) whose amplitudes are known
  images   PCM up-sampling of a 20 kHz tone: the largest component between 22.05 kHz and the output Nyquist,
           relative to the tone
  aliases  DSD to PCM: probe tones above the output Nyquist (160 ... 347 kHz) are put into the DSD stream with a
           997 Hz reference tone of the same amplitude; the level of each probe's fold-down frequency in 0-20 kHz
           relative to the reference (and the largest component anywhere in 20 Hz ... 20 kHz). The modulator's own
           in-band noise sets a floor there, so our converters are also fed the probe source itself (floats at
           the DSD rate): that figure is the converter's own alias rejection
"""
import os
import re
import sys

import numpy as np

# ---- Signals ----

PCM_RATE = 44100
DSD_RATE = 2822400
TONE_AMP = 0.5           # 997 Hz and 20 kHz tones, -6 dBFS
MULTI_AMP = 0.015        # each multitone component
PROBE_AMP = 0.05         # each alias probe and the reference tone in the probe file
PROBES = [160000, 170000, 190000, 340000, 347000]
OUT_RATE_DSD = 176400
MULTI_FREQS = sorted(set([20, 50, 100, 200, 500] + list(range(1000, 20001, 1000)) + [18500, 19500, 19700, 19900]))


def alias_of(f, fs):
    """Frequency at which a component at f lands after sampling at fs."""
    r = f % fs
    return min(r, fs - r)


def write_wav(path, rate, planes):
    data = np.stack([np.asarray(p, dtype='<f4') for p in planes], axis=1)
    channels = data.shape[1]
    body = data.tobytes()
    header = b'RIFF' + (50 + len(body)).to_bytes(4, 'little') + b'WAVE'
    header += b'fmt ' + (18).to_bytes(4, 'little') + (3).to_bytes(2, 'little') + channels.to_bytes(2, 'little')
    header += rate.to_bytes(4, 'little') + (rate * channels * 4).to_bytes(4, 'little')
    header += (channels * 4).to_bytes(2, 'little') + (32).to_bytes(2, 'little') + (0).to_bytes(2, 'little')
    header += b'fact' + (4).to_bytes(4, 'little') + data.shape[0].to_bytes(4, 'little')
    header += b'data' + len(body).to_bytes(4, 'little')
    with open(path, 'wb') as f:
        f.write(header)
        f.write(body)


def sine(freq, amp, rate, seconds, phase=0.0):
    n = np.arange(int(rate * seconds), dtype=np.float64)
    return amp * np.sin(2 * np.pi * freq * n / rate + phase)


def multitone(rate, seconds):
    rng = np.random.default_rng(12)
    x = np.zeros(int(rate * seconds))
    for f in MULTI_FREQS:
        x += sine(f, MULTI_AMP, rate, seconds, rng.uniform(0, 2 * np.pi))
    return x


def generate(work):
    tone = sine(997, TONE_AMP, PCM_RATE, 30)
    write_wav(os.path.join(work, 'pcm_tone997.wav'), PCM_RATE, [tone, tone])
    short = tone[: PCM_RATE // 2]
    write_wav(os.path.join(work, 'pcm_tone997_short.wav'), PCM_RATE, [short, short])
    write_wav(os.path.join(work, 'pcm_tone20k.wav'), PCM_RATE, [sine(20000, TONE_AMP, PCM_RATE, 4)])
    write_wav(os.path.join(work, 'pcm_multi.wav'), PCM_RATE, [multitone(PCM_RATE, 4)])
    # Sources of the DSD files, already at the DSD rate: only the modulator stands between them and the DSF.
    probe = sine(997, PROBE_AMP, DSD_RATE, 2)
    for i, f in enumerate(PROBES):
        probe += sine(f, PROBE_AMP, DSD_RATE, 2, 0.7 * i)
    write_wav(os.path.join(work, 'dsdsrc_probe.wav'), DSD_RATE, [probe])
    write_wav(os.path.join(work, 'dsdsrc_multi.wav'), DSD_RATE, [multitone(DSD_RATE, 2)])


# ---- Reading ----

def read_wav(path, start_s=1.0, dur_s=2.0, channel=0):
    """A stretch of one channel of a WAV file (16/24/32-bit integer or 32-bit float) and its rate."""
    with open(path, 'rb') as f:
        head = f.read(12)
        if head[:4] != b'RIFF' or head[8:12] != b'WAVE':
            raise ValueError(path + ': not WAV')
        fmt = None
        while True:
            ch = f.read(8)
            if len(ch) < 8:
                raise ValueError(path + ': no data chunk')
            cid, size = ch[:4], int.from_bytes(ch[4:], 'little')
            if cid == b'fmt ':
                b = f.read(size)
                tag = int.from_bytes(b[0:2], 'little')
                channels = int.from_bytes(b[2:4], 'little')
                rate = int.from_bytes(b[4:8], 'little')
                bits = int.from_bytes(b[14:16], 'little')
                if tag == 0xFFFE:
                    tag = int.from_bytes(b[24:26], 'little')
                fmt = (tag, channels, rate, bits)
                if size & 1:
                    f.read(1)
            elif cid == b'data':
                tag, channels, rate, bits = fmt
                width = bits // 8
                frames = (size if size != 0xFFFFFFFF else 1 << 62) // (width * channels)
                first = int(start_s * rate)
                count = min(int(dur_s * rate), frames - first)
                f.seek(first * width * channels, 1)
                raw = np.frombuffer(f.read(count * width * channels), dtype=np.uint8)
                raw = raw[: (len(raw) // (width * channels)) * width * channels]
                if tag == 3 and bits == 32:
                    x = raw.view('<f4').astype(np.float64)
                elif tag == 1 and bits in (16, 32):
                    x = raw.view('<i%d' % width).astype(np.float64) / 2.0 ** (bits - 1)
                elif tag == 1 and bits == 24:
                    r = raw.reshape(-1, 3).astype(np.int32)
                    v = (r[:, 0] | (r[:, 1] << 8) | (r[:, 2] << 16))
                    v = np.where(v >= 1 << 23, v - (1 << 24), v)
                    x = v.astype(np.float64) / 2.0 ** 23
                else:
                    raise ValueError(path + ': unsupported sample format')
                return x.reshape(-1, channels)[:, channel], rate
            else:
                f.seek(size + (size & 1), 1)


# ---- Spectral measures ----

class Spectrum:
    LOBE = 10  # bins each side that hold a tone's main lobe (Kaiser beta 20: about 6.4)

    def __init__(self, x, rate):
        n = len(x)
        w = np.kaiser(n, 20.0)
        self.rate = rate
        self.n = n
        self.power = np.abs(np.fft.rfft(x * w)) ** 2
        self.norm = n * np.sum(w * w)  # a sine of amplitude A holds A^2 / 4 x norm in one side

    def bin(self, f):
        return int(round(f * self.n / self.rate))

    def lobe_power(self, f):
        k = self.bin(f)
        return float(np.sum(self.power[max(k - self.LOBE, 0): k + self.LOBE + 1]))

    def amplitude(self, f):
        return np.sqrt(4.0 * self.lobe_power(f) / self.norm)

    def band_power(self, lo, hi, exclude=()):
        k0, k1 = self.bin(lo), self.bin(hi)
        mask = np.zeros(len(self.power), bool)
        mask[k0: k1 + 1] = True
        for f in exclude:
            k = self.bin(f)
            mask[max(k - self.LOBE, 0): k + self.LOBE + 1] = False
        return float(np.sum(self.power[mask]))

    def largest(self, lo, hi, exclude=()):
        """Largest component (lobe-summed amplitude) between lo and hi, and its frequency."""
        k0, k1 = self.bin(lo), min(self.bin(hi), len(self.power) - 1)
        lobe = np.convolve(self.power, np.ones(2 * self.LOBE + 1), mode='same')
        seg = lobe[k0: k1 + 1].copy()
        for f in exclude:
            k = self.bin(f) - k0
            seg[max(k - 2 * self.LOBE, 0): max(k + 2 * self.LOBE + 1, 0)] = 0
        i = int(np.argmax(seg))
        return np.sqrt(4.0 * seg[i] / self.norm), (k0 + i) * self.rate / self.n


def db(x):
    return 20.0 * np.log10(max(x, 1e-30))


def thdn(path):
    x, rate = read_wav(path, 5.0, 2.0)
    s = Spectrum(x, rate)
    return 10.0 * np.log10(max(s.band_power(20, 20000, [997]), 1e-60) / s.lobe_power(997))


def ripple(path, start_s, dur_s):
    x, rate = read_wav(path, start_s, dur_s)
    s = Spectrum(x, rate)
    gains = np.array([db(s.amplitude(f) / MULTI_AMP) for f in MULTI_FREQS])
    return float(gains.max() - gains.min()), float(gains[MULTI_FREQS.index(20000)] - gains[MULTI_FREQS.index(1000)])


def images(path):
    x, rate = read_wav(path, 1.0, 2.0)
    s = Spectrum(x, rate)
    ref = s.amplitude(20000)
    level, freq = s.largest(22050, rate / 2 - 100)
    return db(level / ref), freq


def aliases(path):
    x, rate = read_wav(path, 0.5, 1.0)
    s = Spectrum(x, rate)
    ref = s.amplitude(997)
    per_probe = {f: db(s.amplitude(alias_of(f, rate)) / ref) for f in PROBES}
    worst_probe = max(per_probe.items(), key=lambda kv: kv[1])
    level, freq = s.largest(20, 20000, [997])
    return worst_probe, (db(level / ref), freq)


# ---- Logs ----

def results(work):
    """RESULT lines of the tools' logs and wall times (best of the runs) by key."""
    out = {}
    logdir = os.path.join(work, 'log')
    for name in sorted(os.listdir(logdir)):
        if not name.endswith('.out'):
            continue
        key = name[:-4]
        text = open(os.path.join(logdir, name)).read()
        m = re.findall(r'^RESULT (.*)$', text, re.M)
        if m:
            out[key] = {k: float(v) for k, v in (kv.split('=') for kv in m[-1].split())}
    cpu = {}
    for line in open(os.path.join(work, 'timings.txt')):
        key, _wall, user, system = line.split()
        cpu[key] = min(cpu.get(key, 1e30), float(user) + float(system))
    return out, cpu


def report(work):
    res, wall = results(work)
    goals = []
    cpu = 'unknown'
    for line in open('/proc/cpuinfo'):
        if line.startswith('model name'):
            cpu = line.split(':', 1)[1].strip()
            break
    print('machine: nproc=%d, CPU: %s' % (os.cpu_count(), cpu))
    print('load average at the end: %s' % open('/proc/loadavg').read().split()[0:3])
    print('all converters on one thread; "kernel" = CPU time inside the converter calls (best of 3 passes), "process" =')
    print('CPU time (user + system, best of 5 runs) of the whole program on the same file (reading, filter design,')
    print('writing); speeds as multiples of real time, ratios ours / reference')

    def rt(audio, seconds):
        return audio / seconds if seconds > 0 else float('nan')

    for rate in (96000, 192000):
        print('\n== PCM 44.1 kHz -> %d Hz, stereo 30 s (speed) / mono tones (quality) ==' % rate)
        print('%-22s %12s %12s %10s %11s %14s %12s' % ('converter', 'kernel xRT', 'process xRT', 'THD+N dB',
                                                      'ripple dB', '20k vs 1k dB', 'images dB'))
        audio = 30.0
        rows = [('ours HQ', 'hq'), ('ours Light', 'light'), ('libsoxr 20-bit', 'soxr'), ('libsoxr 28-bit', 'soxrvhq'),
                ('sox rate -h', 'sox')]
        speed = {}
        for label, tag in rows:
            key = '%s_%d' % (tag, rate)
            kernel = rt(audio, res[key + '_speed']['convert_s']) if key + '_speed' in res else float('nan')
            proc = rt(audio, wall[key + '_wall']) if key + '_wall' in wall else float('nan')
            speed[tag] = (kernel, proc)
            t = thdn(os.path.join(work, 'out', key + '_tone997.wav'))
            rip, edge = ripple(os.path.join(work, 'out', key + '_multi.wav'), 1.0, 2.0)
            img, img_f = images(os.path.join(work, 'out', key + '_tone20k.wav'))
            print('%-22s %12.1f %12.1f %10.1f %11.4f %14.4f %8.1f @%5.1fk' % (label, kernel, proc, t, rip, edge, img,
                                                                         img_f / 1000))
            if tag == 'hq':
                hq_img = img
                hq_thdn = t
        r_kernel = speed['hq'][0] / speed['soxr'][0]
        r_vhq = speed['hq'][0] / speed['soxrvhq'][0]
        r_proc_sox = speed['hq'][1] / speed['sox'][1]
        print('ours HQ / libsoxr kernel speed: %.2f   ours HQ / sox process speed: %.2f   Light / libsoxr kernel: %.2f'
              % (r_kernel, r_proc_sox, speed['light'][0] / speed['soxr'][0]))
        print('ours HQ / libsoxr 28-bit kernel speed: %.2f' % r_vhq)
        goals.append(('HQ PCM 44.1k -> %dk stereo >= 0.6 x libsoxr 20-bit speed' % (rate // 1000),
                      r_kernel >= 0.6, '%.2f x' % r_kernel))
        goals.append(('HQ PCM 44.1k -> %dk stereo >= 1.0 x libsoxr 28-bit kernel speed' % (rate // 1000),
                      r_vhq >= 1.0, '%.2f x' % r_vhq))
        goals.append(('HQ PCM 44.1k -> %dk: THD+N at most -145 dB' % (rate // 1000), hq_thdn <= -145.0,
                      '%.1f dB' % hq_thdn))
        goals.append(('HQ PCM 44.1k -> %dk: images of 20 kHz >= 120 dB down' % (rate // 1000), hq_img <= -120.0,
                      '%.1f dB' % hq_img))

    print('\n== DSD64 (made by our modulator) -> 176.4 kHz: stereo 30 s (speed) / mono 2 s (quality) ==')
    print('%-28s %11s %11s %9s %10s %13s %20s %19s %20s' % (
        'converter', 'kernel xRT', 'process xRT', 'THD+N dB', 'ripple dB', '20k vs 1k dB', 'worst probe alias dB',
        'worst in-band dB', 'float-input alias dB'))
    audio = 30.0
    rows = [('ours HQ (FastRolloff)', 'dsdhq'), ('ours fixed 2.8M->176.4k', 'dsdplain'), ('ours Light', 'dsdlight'),
            ('FFmpeg DSD + soxr 20-bit', 'ffmpeg'), ('FFmpeg DSD + soxr 28-bit', 'ffmpegvhq')]
    dsd_speed = {}
    dsd_kernel = {}
    dsd_steady = {}
    for label, tag in rows:
        kernel = rt(audio, res[tag + '_speed']['convert_s']) if tag + '_speed' in res else float('nan')
        proc = rt(audio, wall[tag + '_wall']) if tag + '_wall' in wall else float('nan')
        dsd_speed[tag] = proc
        if tag + '_wallshort' in wall:
            dsd_steady[tag] = rt(audio - 0.5, wall[tag + '_wall'] - wall[tag + '_wallshort'])
        dsd_kernel[tag] = kernel
        t = thdn(os.path.join(work, 'out', tag + '_dsd997.wav'))
        rip, edge = ripple(os.path.join(work, 'out', tag + '_dsdmulti.wav'), 0.5, 1.0)
        (pf, plevel), (alevel, af) = aliases(os.path.join(work, 'out', tag + '_dsdprobe.wav'))
        clean = os.path.join(work, 'out', tag + '_floatprobe.wav')
        if os.path.exists(clean):
            (cf, clevel), _ = aliases(clean)
            clean_text = '%12.1f (%3dk)' % (clevel, cf // 1000)
        else:
            clean_text = '%19s' % 'n/a (DSD only)'
        print('%-28s %11.1f %11.1f %9.1f %10.4f %13.4f %13.1f (%3dk) %11.1f @%5.1fk %20s' % (
            label, kernel, proc, t, rip, edge, plevel, pf // 1000, alevel, af / 1000, clean_text))
        if tag == 'dsdhq':
            hq_alias = plevel
            hq_clean = clevel
    r = dsd_speed['dsdhq'] / dsd_speed['ffmpeg']
    steady = dsd_steady['dsdhq'] / dsd_steady['ffmpeg']
    print('fixed costs per run (0.5 s file): ours HQ %.0f ms, FFmpeg %.0f ms; steady state (30 s run minus 0.5 s run):'
          ' ours HQ %.1f x, FFmpeg %.1f x real time'
          % (1000 * wall['dsdhq_wallshort'], 1000 * wall['ffmpeg_wallshort'], dsd_steady['dsdhq'],
             dsd_steady['ffmpeg']))
    print('ours HQ / FFmpeg: whole process %.2f, steady state %.2f, our kernel alone / FFmpeg whole process %.2f'
          % (r, steady, dsd_kernel['dsdhq'] / dsd_speed['ffmpeg']))
    r_vhq = dsd_kernel['dsdhq'] / dsd_speed['ffmpegvhq']
    print('our HQ kernel alone / FFmpeg DSD + soxr 28-bit whole process: %.2f (whole process %.2f)'
          % (r_vhq, dsd_speed['dsdhq'] / dsd_speed['ffmpegvhq']))
    goals.append(('HQ DSD64 -> 176.4k stereo at least as fast as FFmpeg DSD + soxr', min(r, steady) >= 1.0,
                  'whole process %.2f x, steady state %.2f x' % (r, steady)))
    goals.append(('HQ DSD64 -> 176.4k: our kernel >= 2.0 x FFmpeg DSD + soxr 28-bit', r_vhq >= 2.0, '%.2f x' % r_vhq))
    goals.append(('HQ DSD64 -> 176.4k: aliases into 0-20 kHz >= 120 dB down', max(hq_alias, hq_clean) <= -120.0,
                  'worst probe %.1f dB in DSD, %.1f dB float input' % (hq_alias, hq_clean)))

    print('\n== PCM 44.1 kHz -> DSD64, stereo 30 s ==')
    m = res['pcm2dsd_speed']
    mod_rt = m['audio_s'] / m['modulate_s']
    chain_rt = m['audio_s'] / (m['modulate_s'] + m['upsample_s'])
    print('modulator alone: %.1f x real time; up-sampling (HQ to 176.4k, x4 FIR, x4 linear): %.1f x; both: %.1f x'
          % (mod_rt, m['audio_s'] / m['upsample_s'], chain_rt))
    dsd_thdn = thdn(os.path.join(work, 'out', 'dsdhq_dsd997.wav'))
    print('(THD+N of the DSD64 file, read back by our HQ converter: %.1f dB)' % dsd_thdn)
    goals.append(('PCM -> DSD64 stereo through the modulator >= 40 x real time (one core)', mod_rt >= 40.0,
                  'modulator %.1f x, whole chain %.1f x' % (mod_rt, chain_rt)))

    print('\n== Goals ==')
    for text, ok, figure in goals:
        print('%-4s %-75s %s' % ('MET' if ok else 'NOT', text, figure))


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('gen', 'report'):
        sys.exit(__doc__)
    (generate if sys.argv[1] == 'gen' else report)(sys.argv[2])
