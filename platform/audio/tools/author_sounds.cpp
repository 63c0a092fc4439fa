// Writes the synthesised effect sounds as Ogg Vorbis files (mono, 44.1 kHz, quality 0.3) into
// the folder given on the command line; run by scripts/make-audio-assets. The files in
// assets/audio/ come from here: nothing recorded, nothing downloaded.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pp/audio/sounds.h"
#include "pp/storage/files.h"

namespace {

// Encodes one clip into a complete Ogg Vorbis stream held in memory. Samples go into the Vorbis
// analysis state, come out as blocks, become packets, and are grouped by the Ogg layer into pages
// appended to out. Returns false when the encoder refuses the clip's channel count or rate.
bool EncodeOgg(const pp::audio::AudioClip& clip, std::string& out) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, clip.channels, clip.sampleRate, 0.3f) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", clip.name.c_str());
  vorbis_comment_add_tag(&vc, "ENCODER", "pebble-pals author_sounds");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);  // fixed serial: the same sound gives the same file
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  // The three header packets must come first and in this order. The flush below then forces them
  // out, so that audio data starts on a fresh page as the format requires.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // A page is a header and a body in separate buffers owned by libogg, so both are copied before
  // the next call reuses them.
  auto page = [&out](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
    out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
  };
  while (ogg_stream_flush(&os, &og) != 0) page(og);

  const size_t frames = clip.frames();
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames a time: a clip of 2500 goes in as 1024, 1024 and 452, and the
    // following pass gets 0. done never passes frames, so the unsigned subtraction cannot wrap.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Writing zero frames tells the encoder that the input has ended, which lets it mark the
      // last packet.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      // The clip stores its channels interleaved, while Vorbis wants a separate array for each.
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < clip.channels; ++c) buf[c][i] = clip.samples[(done + i) * clip.channels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // One write may complete no block or several, so each layer is drained before more samples go
    // in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // pageout hands over a page only once enough data has gathered or the stream ends, which
        // keeps page overhead low.
        while (ogg_stream_pageout(&os, &og) != 0) {
          page(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the input has ended and no end-of-stream page came out, this writes what remains and
    // stops the loop, which would otherwise keep submitting empty input.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) page(og);
      eos = true;
    }
  }
  // Cleared in reverse order of setup; vi goes last because the analysis state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage and 1 means a failure while working.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::string error;
  if (!pp::storage::EnsureFolder(folder, &error)) {
    std::fprintf(stderr, "author_sounds: %s\n", error.c_str());
    return 1;
  }
  using namespace pp::audio;
  // Only the effects are exported; the two tunes are not in the list. The first failure ends the
  // run and leaves files already written in place.
  for (const ClipPtr& clip : {sounds::Pop(), sounds::Splash(), sounds::Chime(), sounds::Whoosh()}) {
    std::string bytes;
    // Encoding finishes in memory before the target is touched, so a clip that fails to encode
    // leaves an existing file as it was.
    if (!EncodeOgg(*clip, bytes)) {
      std::fprintf(stderr, "author_sounds: cannot encode %s\n", clip->name.c_str());
      return 1;
    }
    const auto file = folder / (clip->name + ".ogg");
    if (!pp::storage::AtomicReplaceFile(file, bytes, &error)) {
      std::fprintf(stderr, "author_sounds: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s (%zu bytes, %.2f s)\n", file.c_str(), bytes.size(), clip->length());
  }
  return 0;
}
