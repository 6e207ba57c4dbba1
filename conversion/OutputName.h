#pragma once

#include <cstddef>
#include <string>

#include "conversion/JobCommandLine.h"

struct MediaFile;
namespace profiles {
struct Preset;
}

// How the outputs of a batch are named: a template of tokens and text, whether each
// output goes beside its source instead of into the output folder, and the facts a
// token takes from the batch rather than from the file.
//
// Tokens: {name} the source's name without its extension, {preset} the preset's short
// name, {size} the output's frame (1280x720; empty without pictures), {date} the day
// (YYYY-MM-DD), {counter} the job's place in the batch from 1 ({counter:3} gives 001),
// {folder} the source's folder below the folder the user added (empty for a file added
// by itself and beside the source). A '/' of the template makes a folder; the
// extension is always the preset's.
struct OutputNaming {
    std::string nameTemplate;  // empty: kDefaultNameTemplate
    bool besideSource = false;
    std::string date;  // YYYY-MM-DD: the day the batch was made
    int counter = 1;   // the job's place in the batch, from 1
};

inline constexpr const char* kDefaultNameTemplate = "{folder}/{name}";
// Long enough for any sensible name, short enough that its settings line is read back.
inline constexpr std::size_t kMaxNameTemplate = 200;

// Why `nameTemplate` cannot name outputs (it leaves the output folder, gives an empty
// name, holds a character no file name can hold, an unknown token); empty when it can.
// The empty template is the default and fine.
std::string NameTemplateProblem(const std::string& nameTemplate);

// The naming of a batch made today (the date in the local time zone), counting from 1.
OutputNaming TodaysNaming(const std::string& nameTemplate, bool besideSource);
// The preset's name without its "(...)" ending, blanks and slashes made '-'.
std::string PresetShortName(const profiles::Preset& preset);
// The frame the preset writes for the source, "1280x720"; empty when the output has no
// pictures or the source's frame is unknown.
std::string OutputFrameText(const profiles::Preset& preset, const MediaFile& source);
// The source's folder below its added root, as a relative path without "." or ".."
// parts; empty when the file was added by itself or lies in the root itself.
std::string FolderBelowRoot(const MediaFile& source);

// Where an output goes before "(1)": the folder (made as needed) and the name without
// the extension.
struct OutputPlace {
    std::string folder;
    std::string title;
};
OutputPlace PlaceOutput(const std::string& outputFolder, const OutputNaming& naming, const MediaFile& source,
                        const profiles::Preset& preset);
// The first free path of the place with the preset's extension ("(1)", "(2)", ... as
// ChooseOutputPath).
std::string ChooseNamedOutput(const std::string& outputFolder, const OutputNaming& naming, const MediaFile& source,
                              const profiles::Preset& preset, const PathTakenFn& taken = PathExists);
// Makes `folder` and the folders above it that are missing. False, with the reason.
bool MakeFolders(const std::string& folder, std::string& error);
