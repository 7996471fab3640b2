#!/usr/bin/python3
"""The module's figures, measured from outside: openmpt123 renders at 44,100 Hz and at the
program's 10,000 Hz, each channel alone too, and the player's two device characters captured
through SDL's disk driver. Prints markdown tables; draws a spectrogram and a loudness plot.

Usage: bench/music_figures.py [--module music/vododara.dat] [--build build-release]
                              [--pictures docs/music] [--lead 3] [--bass 2] [--drums 1]
                              [--names a,b,...] [--theme 1,2] [--chorus 4,5,11,12] [--breakdown 6]
Needs openmpt123, xmp, python3-numpy and python3-matplotlib; builds bench/device_capture in the
given build folder (configured as bench/run.sh does when it is missing).
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

RATES_HZ = (44100, 10000)
ROWS = 64
ROWS_PER_BAR = 16
CHANNELS = 4
HEADER_BYTES = 1084
# Effects whose rows change a note's level; a note on whose rows one of them stands is shaped on
# purpose and is left out of the level-swing figure.
VOLUME_EFFECTS = {0x5, 0x6, 0x7, 0xA, 0xC}
VOLUME_EXTENDED = {0x9, 0xA, 0xB, 0xC}
# Effects every channel keeps in a one-channel copy: they steer the song, not a voice.
GLOBAL_EFFECTS = {0xB, 0xD, 0xF}
SUSTAINED_ROWS = 4
# Amiga periods of C-1 to B-3 at finetune 0, and the notes' names.
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
CLIP_LEVEL = 1.0
SILENT_DBFS = -60.0
IDLE_SECONDS = 3  # what device_capture records at volume 0 after the music
PROGRAM_RATE_HZ = 10000


def db(power_ratio):
    return 10.0 * np.log10(max(power_ratio, 1e-30))


class Module:
    """The parts of a 4-channel M.K. module that the timing walk and the copies need."""

    def __init__(self, data):
        if len(data) < HEADER_BYTES or data[1080:1084] != b"M.K.":
            raise SystemExit("not a 4-channel M.K. module")
        self.data = bytearray(data)
        self.song_length = data[950]
        self.orders = list(data[952:952 + self.song_length])
        # The snare is the sample named so; 0 when there is none.
        names = [bytes(data[20 + 30 * i:42 + 30 * i]).split(b"\0")[0] for i in range(31)]
        self.snare = names.index(b"snare") + 1 if b"snare" in names else 0

    def cell(self, pattern, row, channel):
        at = HEADER_BYTES + ((pattern * ROWS + row) * CHANNELS + channel) * 4
        b = self.data[at:at + 4]
        period = ((b[0] & 0x0F) << 8) | b[1]
        sample = (b[0] & 0xF0) | (b[2] >> 4)
        return at, period, sample, b[2] & 0x0F, b[3]

    def walk(self):
        """Plays the order table as a player does (speed, tempo, pattern break, position jump,
        pattern delay) until a position comes round again. Returns the rows played, each as
        (position, row, start seconds, seconds), and the position the song goes on from."""
        speed, tempo = 6, 125
        position, row = 0, 0
        seen = set()
        played = []
        now = 0.0
        while True:
            if (position, row) in seen or position >= self.song_length:
                return played, (position if position < self.song_length else 0), now
            seen.add((position, row))
            pattern = self.orders[position]
            jump, brk, delay = None, None, 0
            for channel in range(CHANNELS):
                _, _, _, effect, parameter = self.cell(pattern, row, channel)
                if effect == 0xF and parameter:
                    if parameter < 32:
                        speed = parameter
                    else:
                        tempo = parameter
                elif effect == 0xB:
                    jump = parameter
                elif effect == 0xD:
                    brk = (parameter >> 4) * 10 + (parameter & 0x0F)
                elif effect == 0xE and parameter >> 4 == 0xE:
                    delay = parameter & 0x0F
            seconds = speed * (1 + delay) * 2.5 / tempo
            played.append((position, row, now, seconds))
            now += seconds
            if jump is not None or brk is not None:
                position = jump if jump is not None else position + 1
                row = brk if brk is not None else 0
            else:
                row += 1
                if row == ROWS:
                    position, row = position + 1, 0

    def notes(self, channel, played):
        """The notes of one channel held for at least SUSTAINED_ROWS rows along the walk, as
        (start, end, shaped): shaped when a row of the note carries an effect that changes its
        level or retriggers it (a set-volume on the row that starts it only sets its level)."""
        notes = []
        current = None  # [start seconds, rows, shaped]

        def close(end):
            if current is not None and current[1] >= SUSTAINED_ROWS:
                notes.append((current[0], end, current[2]))

        for position, row, start, _ in played:
            _, period, _, effect, parameter = self.cell(self.orders[position], row, channel)
            new_note = period != 0 and effect not in (0x3, 0x5)
            extended = effect == 0xE and parameter >> 4 in VOLUME_EXTENDED
            if new_note or (effect == 0xC and parameter == 0):
                close(start)
                current = [start, 0, extended or effect in VOLUME_EFFECTS - {0xC}] \
                    if new_note else None
            elif current is not None:
                current[2] = current[2] or extended or effect in VOLUME_EFFECTS
            if current is not None:
                current[1] += 1
        if played:
            close(played[-1][2] + played[-1][3])
        return notes

    def bar(self, pattern, bar, channel):
        """The cells of one bar (16 rows) of one channel, as a tuple to compare: the level a
        struck note is set to is left out, so a phrase played louder still counts as the same."""
        cells = []
        for row in range(bar * ROWS_PER_BAR, (bar + 1) * ROWS_PER_BAR):
            _, period, sample, effect, parameter = self.cell(pattern, row, channel)
            level_only = period and effect == 0xC
            cells.append((period, sample, 0 if level_only else effect,
                          0 if level_only else parameter))
        return tuple(cells)

    def loop_bars(self, channel, loop_position):
        """The bars of one channel from the loop point to the end, in playing order."""
        return [self.bar(self.orders[position], bar, channel)
                for position in range(loop_position, self.song_length)
                for bar in range(ROWS // ROWS_PER_BAR)]

    def literal_repeats(self, channel, loop_position):
        """Of the loop's bars of a channel that strike a note: how many repeat an earlier bar
        of the loop note for note, and how many there are."""
        seen, repeats, sounding = set(), 0, 0
        for cells in self.loop_bars(channel, loop_position):
            if not any(period for period, _, _, _ in cells):
                continue
            sounding += 1
            repeats += cells in seen
            seen.add(cells)
        return repeats, sounding

    def fills(self, channel, loop_position):
        """The loop's drum fills: bars that roll (a retrigger) or strike the snare four times or
        more in their second half. Returns the bar numbers from the loop point and how many
        distinct fills there are."""
        at, kinds = [], set()
        for index, cells in enumerate(self.loop_bars(channel, loop_position)):
            late = cells[ROWS_PER_BAR // 2:]
            rolls = any(effect == 0xE and parameter >> 4 == 0x9
                        for period, _, effect, parameter in cells if period)
            strikes = sum(1 for period, sample, _, _ in late if period and sample == self.snare)
            if rolls or strikes >= 4:
                at.append(index)
                kinds.add(cells)
        return at, len(kinds)

    def lead_events(self, pattern, channel):
        """The rows of one pattern of one channel where a note is struck (with its period) and
        where it is silenced (period None)."""
        events = []
        for row in range(ROWS):
            _, period, sample, effect, parameter = self.cell(pattern, row, channel)
            if period and (sample or effect == 0x3):
                events.append((row, period))
            elif effect == 0xC and parameter == 0:
                events.append((row, None))
        return events

    def endings(self, lead, bass, loop_position):
        """How each of the loop's patterns ends: the bass's last note (its pitch class) and what
        the lead does over the last beat: rests, holds a note struck before it, or strikes."""
        endings = []
        for position in range(loop_position, self.song_length):
            pattern = self.orders[position]
            bass_notes = [period for _, period in self.lead_events(pattern, bass) if period]
            root = NOTE_NAMES[PERIODS.index(bass_notes[-1]) % 12] if bass_notes else "-"
            events = self.lead_events(pattern, lead)
            last_beat = ROWS - ROWS_PER_BAR // 4
            if any(row >= last_beat and period for row, period in events):
                state = "strikes"
            else:
                before = [period for row, period in events if row <= last_beat]
                state = "holds" if before and before[-1] else "rests"
            endings.append((root, state))
        return endings

    def hook(self, lead, chorus_positions):
        """The chorus statements' first two lead bars: whether they are the same note for note in
        every statement, and the syncopations in them (a note struck a sixteenth before a beat and
        held over it)."""
        openings = [self.bar(self.orders[p], 0, lead) + self.bar(self.orders[p], 1, lead)
                    for p in chorus_positions]
        events = [e for e in self.lead_events(self.orders[chorus_positions[0]], lead)
                  if e[0] < 2 * ROWS_PER_BAR]
        ties = sum(1 for (row, period), (after, _) in zip(events, events[1:] + [(99, None)])
                   if period and row % 4 == 3 and after > row + 1)
        return len(set(openings)) == 1, ties

    def alone(self, channel):
        """A copy in which only the given channel sounds: every other channel keeps only the
        effects that steer the song."""
        copy = bytearray(self.data)
        patterns = max(self.data[952:1080]) + 1
        for pattern in range(patterns):
            for row in range(ROWS):
                for other in range(CHANNELS):
                    if other == channel:
                        continue
                    at, _, _, effect, parameter = self.cell(pattern, row, other)
                    keep = effect in GLOBAL_EFFECTS or (effect == 0xE and parameter >> 4 == 0xE)
                    copy[at:at + 4] = bytes([0, 0, effect if keep else 0,
                                             parameter if keep else 0])
        return bytes(copy)


def render(module_bytes, rate_hz, repeat, folder, name):
    path = os.path.join(folder, name + ".mod")
    with open(path, "wb") as f:
        f.write(module_bytes)
    result = subprocess.run(
        ["openmpt123", "--batch", "--stdout", "--quiet", "--samplerate", str(rate_hz),
         "--channels", "1", "--float", "--repeat", str(repeat), path],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise SystemExit("openmpt123 failed: " + result.stderr.decode(errors="replace"))
    return np.frombuffer(result.stdout, dtype="<f4").astype(np.float64)


def render_xmp(module_bytes, rate_hz, folder):
    """xmp's render of one pass, mono, 16 bits."""
    path = os.path.join(folder, "xmp.mod")
    with open(path, "wb") as f:
        f.write(module_bytes)
    raw = os.path.join(folder, "xmp.raw")
    result = subprocess.run(["xmp", "--quiet", "--nocmd", "--mono", "--frequency", str(rate_hz),
                             "--output-file", raw, path], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise SystemExit("xmp failed: " + result.stderr.decode(errors="replace"))
    return np.fromfile(raw, dtype="<i2").astype(np.float64) / 32768.0


def share_above(signal, rate_hz, hz):
    spectrum = np.abs(np.fft.rfft(signal)) ** 2
    freqs = np.fft.rfftfreq(len(signal), 1.0 / rate_hz)
    return spectrum[freqs > hz].sum() / max(spectrum.sum(), 1e-30)


def share_below(signal, rate_hz, hz):
    return 1.0 - share_above(signal, rate_hz, hz)


def k_weight_power(freqs):
    """The power response of the broadcast loudness measure's K-weighting (its two 48 kHz
    stages evaluated at the given frequencies)."""
    z = np.exp(-2j * np.pi * freqs / 48000.0)
    shelf = (1.53512485958697 - 2.69169618940638 * z + 1.19839281085285 * z * z) / (
        1.0 - 1.69065929318241 * z + 0.73248077421585 * z * z)
    high = (1.0 - 2.0 * z + z * z) / (1.0 - 1.99004745483398 * z + 0.99007225036621 * z * z)
    return np.abs(shelf * high) ** 2


def loudness(signal, rate_hz):
    """K-weighted loudness of a stretch, in LUFS (no gating: these are whole sections)."""
    if len(signal) == 0:
        return float("-inf")
    spectrum = np.abs(np.fft.rfft(signal)) ** 2
    freqs = np.fft.rfftfreq(len(signal), 1.0 / rate_hz)
    power = (spectrum * k_weight_power(freqs)).sum() * 2.0 / len(signal) ** 2
    return -0.691 + db(power)


def loudness_range(loop, rate_hz, loop_start_s, skipped):
    """p90 - p10 of the loudness of 2 s windows (hop 0.5 s) over the loop, and the same over the
    windows that lie wholly outside the skipped spans (seconds from the song's start)."""
    window, hop = 2 * rate_hz, rate_hz // 2
    levels, kept = [], []
    for i in range(0, len(loop) - window + 1, hop):
        level = loudness(loop[i:i + window], rate_hz)
        start = loop_start_s + i / rate_hz
        levels.append(level)
        if all(start + 2.0 <= a or start >= b for a, b in skipped):
            kept.append(level)
    spread = lambda values: float(np.percentile(values, 90) - np.percentile(values, 10))
    return spread(levels), spread(kept)


def silent_seconds(signal, rate_hz):
    levels = window_levels(signal, rate_hz, 0.05, 0.05)
    return 0.05 * np.count_nonzero(levels < -50.0)


def joined_loudness(signal, rate_hz, spans):
    return loudness(np.concatenate([signal[int(a * rate_hz):int(b * rate_hz)]
                                    for a, b in spans]), rate_hz)


def window_levels(signal, rate_hz, window_s, hop_s):
    window = max(1, int(window_s * rate_hz))
    hop = max(1, int(hop_s * rate_hz))
    count = max(0, (len(signal) - window) // hop + 1)
    if count == 0:
        return np.array([])
    power = np.array([np.mean(signal[i * hop:i * hop + window] ** 2) for i in range(count)])
    return 10.0 * np.log10(np.maximum(power, 1e-30))


def level_swings(lead, rate_hz, notes):
    """The level swing (max - min of 20 ms windows, in dB) inside each held, unshaped note,
    skipping its first 40 ms (the attack) and its last 20 ms."""
    swings = []
    for start, end, shaped in notes:
        if shaped:
            continue
        a, b = int((start + 0.04) * rate_hz), int((end - 0.02) * rate_hz)
        levels = window_levels(lead[a:b], rate_hz, 0.02, 0.005)
        if len(levels) > 4 and levels.max() > SILENT_DBFS:
            swings.append(levels.max() - levels.min())
    return swings


def seam(once, twice, rate_hz, song_s, loop_s):
    """Where the first pass ends and the music goes on from the loop point: the largest sample
    step within 10 ms of it against the largest step anywhere in one pass; the longest stretch
    below -60 dBFS within 200 ms (in 5 ms windows) against the longest anywhere; and the largest
    difference between the second pass and the first from half a second after the seam on
    (0 when the loop repeats the music exactly)."""
    at = int(round(song_s * rate_hz))
    near = twice[at - rate_hz // 100:at + rate_hz // 100]
    seam_step = np.max(np.abs(np.diff(near)))
    music_step = np.max(np.abs(np.diff(once[:at])))
    levels = window_levels(twice[at - rate_hz // 5:at + rate_hz // 5], rate_hz, 0.005, 0.005)
    back = int(round(loop_s * rate_hz))
    settled = at + rate_hz // 2
    span = min(len(twice) - settled, at - (settled - back))
    repeat_error = np.max(np.abs(twice[settled:settled + span] -
                                 once[settled - back:settled - back + span]))
    return seam_step, music_step, longest_quiet(levels) * 5, longest_quiet(
        window_levels(once[:at], rate_hz, 0.005, 0.005)) * 5, repeat_error


def longest_quiet(levels):
    longest = run = 0
    for level in levels:
        run = run + 1 if level < SILENT_DBFS else 0
        longest = max(longest, run)
    return longest


def capture(build, module_path, device, seconds, folder, name=None):
    path = os.path.join(folder, (name or device) + ".raw")
    subprocess.run([os.path.join(build, "bench", "device_capture"), module_path, device,
                    "%.3f" % seconds, path], check=True)
    samples = np.fromfile(path, dtype="<i2").astype(np.float64) / 32768.0
    music = int(seconds * PROGRAM_RATE_HZ)
    # The volume goes to 0 once the music's seconds are written; the disk driver may have run
    # a second ahead or more, so the rest is read from two seconds after.
    rest = samples[music + 2 * PROGRAM_RATE_HZ:music + IDLE_SECONDS * PROGRAM_RATE_HZ]
    return samples[:music], rest


def incoherent_share(references, heard, segment=2048):
    """The share of the heard signal's power that no linear filter of the references explains
    (1 - multiple coherence, weighted by the heard spectrum): the device's noise and distortion.
    The references are the channels rendered alone, so a device that mixes them in another
    balance is not counted as distorting."""
    window = np.hanning(segment)
    length = min(min(len(r) for r in references), len(heard))
    count = (length - segment) // (segment // 2)
    bins = segment // 2 + 1
    sxx = np.zeros((bins, len(references), len(references)), dtype=complex)
    sxy = np.zeros((bins, len(references)), dtype=complex)
    syy = np.zeros(bins)
    for i in range(count):
        at = i * segment // 2
        x = np.array([np.fft.rfft(window * r[at:at + segment]) for r in references]).T
        y = np.fft.rfft(window * heard[at:at + segment])
        sxx += np.conj(x)[:, :, None] * x[:, None, :]
        sxy += np.conj(x) * y[:, None]
        syy += np.abs(y) ** 2
    coherent = np.array([np.real(np.conj(sxy[k]) @ np.linalg.lstsq(sxx[k], sxy[k], rcond=None)[0])
                         for k in range(bins)])
    return np.sum(syy - coherent) / max(np.sum(syy), 1e-30)


def build_capture_tool(repo, build):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", repo, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DCORVO_WERROR=ON", "-DBUILD_TESTING=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "device_capture"], check=True,
                   stdout=subprocess.DEVNULL)


def pictures(signal, rate_hz, sections, folder):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(folder, exist_ok=True)
    fig, ax = plt.subplots(figsize=(10, 4), dpi=100)
    spectrum, _, _, image = ax.specgram(signal, NFFT=2048, Fs=rate_hz, noverlap=0,
                                        cmap=plt.get_cmap("magma", 20))
    top = 10.0 * np.log10(np.max(spectrum))
    image.set_clim(top - 90.0, top)
    ax.set_xlim(0, len(signal) / rate_hz)
    ax.set_ylim(0, 12000)
    ax.set_xlabel("seconds")
    ax.set_ylabel("Hz")
    ax.set_title("vododara.dat, one pass, rendered at %d Hz" % rate_hz)
    for index, (start, _, label) in enumerate(sections):
        ax.axvline(start, color="white", linewidth=0.6)
        ax.text(start + 0.3, 11300 - 700 * (index % 2), label, color="white", fontsize=6.5)
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "frequencies.png"))
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(10, 3.2), dpi=100)
    window = int(0.4 * rate_hz)
    hop = int(0.1 * rate_hz)
    times, values = [], []
    for i in range(0, len(signal) - window, hop):
        times.append((i + window / 2) / rate_hz)
        values.append(loudness(signal[i:i + window], rate_hz))
    ax.plot(times, values, linewidth=0.8, color="#1f5f9f", label="400 ms windows")
    for index, (start, end, label) in enumerate(sections):
        ax.axvline(start, color="grey", linewidth=0.5)
        level = loudness(signal[int(start * rate_hz):int(end * rate_hz)], rate_hz)
        ax.hlines(level, start, end, color="#c03020", linewidth=1.6)
        ax.text(start + 0.3, -8.0 - 2.5 * (index % 2), label, fontsize=6.5)
    ax.plot([], [], color="#c03020", label="section")
    ax.set_xlim(0, len(signal) / rate_hz)
    ax.set_ylim(-45, -6)
    ax.set_xlabel("seconds")
    ax.set_ylabel("LUFS (K-weighted)")
    ax.set_title("loudness over one pass")
    ax.legend(loc="lower right", fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "loudness.png"))
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--module", default=os.path.join(repo, "music", "vododara.dat"))
    parser.add_argument("--build", default=os.path.join(repo, "build-release"))
    parser.add_argument("--pictures", default=None, help="folder for the two pictures")
    parser.add_argument("--lead", type=int, default=3, help="the lead's channel, 1-4")
    parser.add_argument("--bass", type=int, default=2, help="the bass's channel, 1-4")
    parser.add_argument("--drums", type=int, default=1, help="the drums' channel, 1-4")
    parser.add_argument("--names", default=None,
                        help="the sections' names in order, one per position, comma-separated")
    parser.add_argument("--theme", default="1,2", help="the theme's positions, comma-separated")
    parser.add_argument("--chorus", default="4,5,11,12",
                        help="the choruses' positions, comma-separated")
    parser.add_argument("--breakdown", default="6", help="the breakdown's positions")
    args = parser.parse_args()
    roles = {role: [int(p) for p in getattr(args, role).split(",")]
             for role in ("theme", "chorus", "breakdown")}

    with open(args.module, "rb") as f:
        module = Module(f.read())
    played, loop_position, song_s = module.walk()
    loop_start_s = next(start for position, row, start, _ in played
                        if position == loop_position and row == 0)
    names = args.names.split(",") if args.names else []
    if names and len(names) != module.song_length:
        raise SystemExit("--names: %d names for %d positions" % (len(names), module.song_length))
    sections = []
    for position in range(module.song_length):
        rows = [p for p in played if p[0] == position]
        if rows:
            label = "%d:p%d" % (position, module.orders[position])
            sections.append((rows[0][2], rows[-1][2] + rows[-1][3],
                             names[position] if names else label))

    print("Module %s: %d positions, one pass %.2f s, the loop goes on from position %d at "
          "%.2f s." % (os.path.basename(args.module), module.song_length, song_s, loop_position,
                       loop_start_s))
    print()
    print("| figure | 44,100 Hz | 10,000 Hz |")
    print("|---|---|---|")
    figures = {}
    once_program = None
    with tempfile.TemporaryDirectory(prefix="corvo-music-") as folder:
        for rate in RATES_HZ:
            once = render(module.data, rate, 0, folder, "once")[:int(round(song_s * rate))]
            twice = render(module.data, rate, 1, folder, "twice")
            lead = render(module.alone(args.lead - 1), rate, 0, folder, "lead")
            bass = render(module.alone(args.bass - 1), rate, 0, folder, "bass")
            swings = level_swings(lead, rate, module.notes(args.lead - 1, played))
            seam_step, music_step, seam_quiet, music_quiet, repeat_error = seam(
                once, twice, rate, song_s, song_s - loop_start_s)
            section_levels = [loudness(once[int(a * rate):int(b * rate)], rate)
                              for a, b, _ in sections]
            spans = {role: [(sections[p][0], sections[p][1]) for p in positions]
                     for role, positions in roles.items()}
            loop = once[int(loop_start_s * rate):]
            everywhere, outside = loudness_range(loop, rate, loop_start_s, spans["breakdown"])
            chorus_over_theme = joined_loudness(once, rate, spans["chorus"]) - joined_loudness(
                once, rate, spans["theme"])
            figures[rate] = {
                "loop length (intro before it)": "%.2f s (%.2f s)" % (song_s - loop_start_s,
                                                                       loop_start_s),
                "second pass against the first, largest difference": "%.6f" % repeat_error,
                "peak": "%.2f dBFS" % (20 * np.log10(np.max(np.abs(once)))),
                "RMS": "%.2f dBFS" % db(np.mean(once ** 2)),
                "clipped samples (|x| >= 1)": "%d" % np.count_nonzero(np.abs(once) >= CLIP_LEVEL),
                "energy above 2 kHz": "%.1f%%" % (100 * share_above(once, rate, 2000)),
                "energy above 4 kHz": "%.1f%%" % (100 * share_above(once, rate, 4000)),
                "loudness range over the loop, 2 s windows, p90 - p10 (outside the breakdown)":
                    "%.1f dB (%.1f dB)" % (everywhere, outside),
                "choruses over the theme": "%+.1f dB" % chorus_over_theme,
                "lead: silent over the loop (50 ms windows below -50 dBFS)": "%.1f s (%.0f%%)" % (
                    silent_seconds(lead[int(loop_start_s * rate):], rate),
                    100 * silent_seconds(lead[int(loop_start_s * rate):], rate) / (
                        song_s - loop_start_s)),
                "lead: level swing in held notes, worst (median, notes)":
                    "%.1f dB (%.1f dB, %d)" % (max(swings), float(np.median(swings)), len(swings))
                    if swings else "no held notes",
                "bass channel: energy above 100 Hz": "%.1f%%" % (100 * share_above(bass, rate,
                                                                                   100)),
                "loop seam: largest step within 10 ms / largest anywhere":
                    "%.4f / %.4f" % (seam_step, music_step),
                "loop seam: longest stretch below -60 dBFS (anywhere)":
                    "%d ms (%d ms)" % (seam_quiet, music_quiet),
            }
            if rate == RATES_HZ[0]:
                other = render_xmp(module.data, rate, folder)
                differences = [abs(loudness(other[int(a * rate):int(b * rate)], rate) - level)
                               for (a, b, _), level in zip(sections, section_levels)]
                figures[rate]["xmp against openmpt123: sections' loudness, largest difference"] = (
                    "%.2f dB (xmp plays %.2f s)" % (max(differences), len(other) / rate))
            else:
                figures[rate]["xmp against openmpt123: sections' loudness, largest difference"] = "-"
            loudest = max(section_levels)
            for (_, _, label), level in zip(sections, section_levels):
                figures[rate]["section %s loudness (against the loudest)" % label] = (
                    "%.1f LUFS (%+.1f dB)" % (level, level - loudest))
            if rate == PROGRAM_RATE_HZ:
                once_program = once
            if rate == RATES_HZ[0] and args.pictures:
                pictures(once, rate, sections, args.pictures)
        for name in figures[RATES_HZ[0]]:
            print("| %s | %s | %s |" % (name, figures[RATES_HZ[0]][name],
                                        figures[RATES_HZ[1]][name]))

        references = [render(module.alone(channel), PROGRAM_RATE_HZ, 0, folder,
                             "reference%d" % channel) for channel in range(CHANNELS)]
        build_capture_tool(repo, args.build)
        blaster, blaster_idle = capture(args.build, args.module, "blaster", song_s, folder)
        speaker, speaker_idle = capture(args.build, args.module, "speaker", song_s, folder)
        # Each channel alone through each device: the channels' shares of the device's power.
        shares = {}
        for device in ("blaster", "speaker"):
            powers = []
            for channel in range(CHANNELS):
                path = os.path.join(folder, "alone%d.mod" % channel)
                with open(path, "wb") as f:
                    f.write(module.alone(channel))
                alone, _ = capture(args.build, path, device, song_s, folder,
                                   "%s%d" % (device, channel))
                powers.append(np.mean(alone[int(loop_start_s * PROGRAM_RATE_HZ):] ** 2))
            shares[device] = np.array(powers) / max(sum(powers), 1e-30)
    print()
    print("Devices through SDL's disk driver at %d Hz, one pass (%.2f s); RMS and the channels' "
          "shares over the loop:" % (PROGRAM_RATE_HZ, song_s))
    print()
    print("| figure | Sound Blaster | PC Speaker |")
    print("|---|---|---|")
    rows = []
    loop_at = int(loop_start_s * PROGRAM_RATE_HZ)
    for signal, idle, device in ((blaster, blaster_idle, "blaster"),
                                 (speaker, speaker_idle, "speaker")):
        below = np.mean(signal ** 2) * share_below(signal, PROGRAM_RATE_HZ, 150)
        rows.append({
            "RMS over the loop": "%.2f dBFS" % db(np.mean(signal[loop_at:] ** 2)),
            "channels' shares of the power (%s)" % ", ".join(
                "ch%d" % (c + 1) for c in range(CHANNELS)):
                ", ".join("%.0f%%" % (100 * share) for share in shares[device]),
            "energy below 150 Hz": "%.2f dBFS (%.1f%% of its own)" % (
                db(below), 100 * share_below(signal, PROGRAM_RATE_HZ, 150)),
            "energy above 2 kHz": "%.1f%%" % (100 * share_above(signal, PROGRAM_RATE_HZ, 2000)),
            "noise and distortion (what no filter of the music explains)": "%.1f dB" % db(
                incoherent_share(references, signal)),
            "at rest (volume 0)": "every sample 0" if not np.any(idle) else
                "%.1f dBFS, largest sample %d" % (db(np.mean(idle ** 2)),
                                                  round(np.max(np.abs(idle)) * 32768)),
        })
    for name in rows[0]:
        print("| %s | %s | %s |" % (name, rows[0][name], rows[1][name]))
    below_blaster = np.mean(blaster ** 2) * share_below(blaster, PROGRAM_RATE_HZ, 150)
    below_speaker = np.mean(speaker ** 2) * share_below(speaker, PROGRAM_RATE_HZ, 150)
    print()
    print("PC Speaker below 150 Hz against the Sound Blaster: %.1f dB" % db(below_speaker /
                                                                           below_blaster))
    print("PC Speaker against the Sound Blaster, RMS over the loop: %+.2f dB" % db(
        np.mean(speaker[loop_at:] ** 2) / np.mean(blaster[loop_at:] ** 2)))

    bar_seconds = (song_s - loop_start_s) / len(module.loop_bars(args.drums - 1, loop_position))
    before_seam = loudness(once_program[int((song_s - bar_seconds) * PROGRAM_RATE_HZ):],
                           PROGRAM_RATE_HZ)
    after_seam = loudness(once_program[int(loop_start_s * PROGRAM_RATE_HZ):
                                       int((loop_start_s + bar_seconds) * PROGRAM_RATE_HZ)],
                          PROGRAM_RATE_HZ)
    endings = module.endings(args.lead - 1, args.bass - 1, loop_position)
    commonest = max(set(endings), key=endings.count)
    same, ties = module.hook(args.lead - 1, roles["chorus"])
    print()
    print("The seam (10,000 Hz): the loop's last bar %.1f LUFS, the first bar after it %.1f LUFS "
          "(%+.1f dB)." % (before_seam, after_seam, after_seam - before_seam))
    print("The chorus statements (positions %s): their first two lead bars %s, with %d "
          "syncopations." % (", ".join(str(p) for p in roles["chorus"]),
                             "the same note for note" if same else "not the same", ties))
    print("The patterns' endings (the bass's last note, the lead over the last beat): %s; the "
          "commonest (%s, %s) closes %d of %d (%.2f)." % (
              ", ".join("%s %s" % e for e in endings), commonest[0], commonest[1],
              endings.count(commonest), len(endings), endings.count(commonest) / len(endings)))
    repeats, sounding = module.literal_repeats(args.lead - 1, loop_position)
    fills, kinds = module.fills(args.drums - 1, loop_position)
    bar_s = (song_s - loop_start_s) / len(module.loop_bars(args.drums - 1, loop_position))
    gaps = np.diff(fills) * bar_s if len(fills) > 1 else np.array([0.0])
    print()
    print("Pattern data over the loop: the lead repeats %d of its %d sounding bars note for note; "
          "%d drum fills, %d distinct, %.2f s to %.2f s apart." % (
              repeats, sounding, len(fills), kinds, gaps.min(), gaps.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
