// Writes the two sounds that end a run into the folder given, at build time:
//
//   pulmora-make-sounds <folder>     writes <folder>/asterisk.wav and <folder>/hand.wav
//
// The build compiles them into the program's resources (toolkit/sounds.cpp), so the program
// plays them from memory and never writes a sound file of its own.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050; // samples per second, mono, 16 bits

struct Tone {
    const char* file; // name in the folder, and in the resources
    double frequency; // Hz
    int milliseconds; // duration
    double volume;    // peak, as a share of full scale
};

// A bright short chime for a completed run, a low buzz for a failed one.
constexpr Tone kTones[] = {
    {"asterisk.wav", 1320, 150, 0.5},
    {"hand.wav", 220, 300, 0.6},
};

void put16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putText(std::vector<char>& out, const char* text) {
    for (; *text; ++text) out.push_back(*text);
}

// A PCM WAV of the tone with a soft start and end of 10 ms, so that it does not click.
std::vector<char> toneWav(const Tone& tone) {
    const int samples = kRate * tone.milliseconds / 1000;
    const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    putText(out, "RIFF");
    put32(out, 36 + dataBytes);
    putText(out, "WAVEfmt ");
    put32(out, 16);        // size of the format chunk
    put16(out, 1);         // PCM
    put16(out, 1);         // mono
    put32(out, kRate);     // samples per second
    put32(out, kRate * 2); // bytes per second
    put16(out, 2);         // bytes per sample
    put16(out, 16);        // bits per sample
    putText(out, "data");
    put32(out, dataBytes);
    const int fade = kRate / 100;
    for (int n = 0; n < samples; ++n) {
        double envelope = 1.0;
        if (n < fade) envelope = n / double(fade);
        if (samples - n < fade) envelope = (samples - n) / double(fade);
        const double v =
            tone.volume * envelope * std::sin(2 * std::numbers::pi * tone.frequency * n / kRate);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pulmora-make-sounds <folder>\n");
        return 2;
    }
    for (const Tone& tone : kTones) {
        const std::string path = std::string(argv[1]) + "/" + tone.file;
        const std::vector<char> bytes = toneWav(tone);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "pulmora-make-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
