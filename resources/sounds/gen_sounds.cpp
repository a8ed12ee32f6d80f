// Writes the program's own sounds, chimes.wav and default.wav, into the folder given on the
// command line: 16-bit PCM, mono, 44.1 kHz. The output depends on nothing but this file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;

using Samples = std::vector<double>;

struct Partial {
    double ratio;      // of the note's frequency
    double amplitude;  // relative to the first partial
    double decay;      // time constant in seconds
};

// A struck metal tube: the octave and twelfth give the pitch, the two inharmonic partials the
// bell colour; the higher a partial, the sooner it dies away.
constexpr Partial kBellPartials[] = {
    {1.0, 1.00, 0.55}, {2.0, 0.45, 0.35}, {3.0, 0.22, 0.22}, {4.2, 0.12, 0.14}, {5.4, 0.07, 0.09},
};

// Raised-cosine ramp from 0 to 1 over length seconds: a hard edge would click.
double ramp(double t, double length) {
    if (t <= 0.0) return 0.0;
    if (t >= length) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

Samples silence(double seconds) {
    return Samples(static_cast<std::size_t>(std::lround(seconds * kSampleRate)), 0.0);
}

void addBell(Samples& out, double start, double frequency, double gain) {
    constexpr double kAttack = 0.003;
    const auto first = static_cast<std::size_t>(std::lround(start * kSampleRate));
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / kSampleRate;
        double v = 0.0;
        for (const Partial& p : kBellPartials) {
            v += p.amplitude * std::exp(-t / p.decay) *
                 std::sin(2.0 * std::numbers::pi * frequency * p.ratio * t);
        }
        out[i] += gain * ramp(t, kAttack) * v;
    }
}

void addBeep(Samples& out, double start, double length, double frequency) {
    constexpr double kAttack = 0.010;
    constexpr double kRelease = 0.030;
    const auto first = static_cast<std::size_t>(std::lround(start * kSampleRate));
    const auto count = static_cast<std::size_t>(std::lround(length * kSampleRate));
    for (std::size_t i = first; i < std::min(first + count, out.size()); ++i) {
        const double t = static_cast<double>(i - first) / kSampleRate;
        const double envelope = ramp(t, kAttack) * ramp(length - t, kRelease);
        // A little of the octave keeps a pure sine from sounding thin.
        const double w = 2.0 * std::numbers::pi * frequency * t;
        out[i] += envelope * (std::sin(w) + 0.15 * std::sin(2.0 * w));
    }
}

void fadeOut(Samples& out, double length) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double left = static_cast<double>(out.size() - 1 - i) / kSampleRate;
        out[i] *= ramp(left, length);
    }
}

// Qt's sound effect cuts off about the last 0.17 s of every sound it plays, so each file ends
// in silence long enough to lose.
void padForCutOffEnd(Samples& out) {
    const Samples tail = silence(0.3);
    out.insert(out.end(), tail.begin(), tail.end());
}

void normalise(Samples& out, double peak) {
    double largest = 0.0;
    for (double v : out) largest = std::max(largest, std::abs(v));
    if (largest == 0.0) return;
    for (double& v : out) v *= peak / largest;
}

// Three descending notes, E5 C5 G4, each left ringing under the next.
Samples chimes() {
    Samples out = silence(1.5);
    addBell(out, 0.00, 659.26, 1.00);
    addBell(out, 0.30, 523.25, 0.90);
    addBell(out, 0.60, 392.00, 0.85);
    fadeOut(out, 0.25);
    normalise(out, 0.7);
    padForCutOffEnd(out);
    return out;
}

// Two quick, soft beeps on C6.
Samples defaultAlert() {
    Samples out = silence(0.26);
    addBeep(out, 0.00, 0.11, 1046.50);
    addBeep(out, 0.15, 0.11, 1046.50);
    normalise(out, 0.5);
    padForCutOffEnd(out);
    return out;
}

void put16(std::string& bytes, unsigned v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& bytes, std::uint32_t v) {
    put16(bytes, v & 0xFFFF);
    put16(bytes, v >> 16);
}

// The canonical 44-byte header and little-endian samples, whatever the host's byte order.
std::string waveFile(const Samples& samples) {
    constexpr unsigned kChannels = 1;
    constexpr unsigned kBytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    std::string bytes = "RIFF";
    put32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);
    put16(bytes, kChannels);
    put32(bytes, kSampleRate);
    put32(bytes, kSampleRate * kChannels * kBytesPerSample);
    put16(bytes, kChannels * kBytesPerSample);
    put16(bytes, 8 * kBytesPerSample);
    bytes += "data";
    put32(bytes, dataBytes);
    for (double v : samples) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(bytes, static_cast<unsigned>(q) & 0xFFFF);
    }
    return bytes;
}

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "gen_sounds: cannot write " << path << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gen_sounds OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = write(folder + "/chimes.wav", waveFile(chimes())) &&
                    write(folder + "/default.wav", waveFile(defaultAlert()));
    return ok ? 0 : 1;
}
