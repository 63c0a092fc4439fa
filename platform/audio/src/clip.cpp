/*
 * Decodes audio files into float clips in memory and writes clips out as 16-bit WAV. Loading
 * checks the file's type and size before taking the SDL lock, then copies the decoded samples out
 * of SDL_mixer's chunk. Saving builds the whole file in a string and hands it over in one call, so
 * no partly encoded data is written from here.
 */
#include "pp/audio/clip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "pp/storage/files.h"
#include "sdl_audio.h"

namespace pp::audio {

namespace {
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
}

ClipLoad LoadClip(const std::filesystem::path& file) {
  ClipLoad out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    out.error = "audio file '" + file.string() + "' does not exist";
    return out;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size == 0 || size > kMaxFileBytes) {
    out.error = "audio file '" + file.string() + "' is empty, unreadable or larger than 64 MiB";
    return out;
  }
  auto& sdl = detail::SdlAudio::Get();
  std::lock_guard lock(sdl.mutex());
  std::string why;
  if (!sdl.EnsureForDecoding(&why)) {
    out.error = "cannot decode '" + file.string() + "': " + why;
    return out;
  }
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) {
    out.error = "cannot open '" + file.string() + "': " + SDL_GetError();
    return out;
  }
  // The argument 1 makes SDL_mixer close rw, on failure as well, so no path below may close it
  // again.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) {
    out.error = "'" + file.string() + "' is not a readable WAV or OGG file: " + Mix_GetError();
    return out;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = file.stem().string();
  // Mix_LoadWAV_RW converts to the format the mixer was opened with; these fixed values rely on
  // that being 44.1 kHz float stereo.
  clip->sampleRate = 44100;
  clip->channels = 2;
  // alen counts bytes: 352800 bytes are 88200 floats, or 44100 stereo frames, one second.
  clip->samples.resize(chunk->alen / sizeof(float));
  std::memcpy(clip->samples.data(), chunk->abuf, clip->samples.size() * sizeof(float));
  Mix_FreeChunk(chunk);
  if (clip->frames() == 0) {
    out.error = "'" + file.string() + "' holds no sound";
    return out;
  }
  out.clip = std::move(clip);
  return out;
}

bool SaveWav(const AudioClip& clip, const std::filesystem::path& file, std::string* error) {
  if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0) {
    if (error) *error = "clip '" + clip.name + "' has an invalid format";
    return false;
  }
  // Two bytes per sample: 44100 mono samples make 88200 data bytes and, with the 44-byte header, a
  // file of 88244.
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::string bytes;
  bytes.reserve(44 + dataBytes);
  // Shifting writes the low byte first on any host, the order WAV requires.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  const uint16_t ch = static_cast<uint16_t>(clip.channels);
  bytes += "RIFF";
  // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data header,
  // then the samples.
  u32(36 + dataBytes);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(ch);
  u32(static_cast<uint32_t>(clip.sampleRate));
  u32(static_cast<uint32_t>(clip.sampleRate) * ch * 2);
  u16(static_cast<uint16_t>(ch * 2));
  u16(16);
  bytes += "data";
  u32(dataBytes);
  for (float s : clip.samples) {
    // Clamping keeps the result within -32767..32767, so the int16 cast cannot wrap; NaN and
    // infinities become silence.
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
  }
  return storage::AtomicReplaceFile(file, bytes, error);
}

}  // namespace pp::audio
