#pragma once

#include <unistd.h>

#include <string>

#include "support/TestSupport.h"

namespace testsupport {

// A small library under `root`: media in folders named in three scripts, files that are
// no media, a link cycle and a second way to one clip.
//   empty.wav                       an empty file: a media name, no media
//   fake.mp4                        text under a media name
//   notes.txt                       no media name
//   sub/clip-link.mp4 -> ../Ñandú café/clip.mp4
//   sub/loop -> ..                  the cycle
//   Ñandú café/clip.mp4             picture and sound
//   Ñandú café/Ελληνικά/видео.mkv   picture and sound
//   日本語/歌.mp3                    sound only
struct MixedTree {
    explicit MixedTree(const std::string& root)
        : root(root), clip(root + "/Ñandú café/clip.mp4"), link(root + "/sub/clip-link.mp4"),
          greek(root + "/Ñandú café/Ελληνικά/видео.mkv"), song(root + "/日本語/歌.mp3"), empty(root + "/empty.wav"),
          fake(root + "/fake.mp4"), notes(root + "/notes.txt")
    {
        for (const char* folder : {"", "/sub", "/Ñandú café", "/Ñandú café/Ελληνικά", "/日本語"})
            MakeFolder(root + folder);
        MakeClip(clip, 64, 48, 1.0, 1);
        MakeClip(greek, 64, 48, 1.0, 1);
        MakeClip(song, 0, 0, 1.0, 1);
        WriteFile(empty, "");
        WriteFile(fake, "not a film\n");
        WriteFile(notes, "a list\n");
        (void)::symlink("../Ñandú café/clip.mp4", link.c_str());
        (void)::symlink("..", (root + "/sub/loop").c_str());
    }

    std::string root, clip, link, greek, song, empty, fake, notes;
};

}  // namespace testsupport
