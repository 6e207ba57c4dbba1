// "-loudness_target LUFS": the output's sound brought to an integrated loudness (EBU
// R128) with its true peak under -1 dBTP, in two runs of ffmpeg's loudnorm filter: one
// that measures the sound as the conversion will hand it to the encoder, then the
// conversion with the measured figures, as one gain where the peaks leave room for it.
#pragma once

#include "CommandLine.h"
#include "Ending.h"
#include "ProgressReport.h"
#include "Supervisor.h"
#include "Translation.h"

#include <string>
#include <vector>

namespace cfengine {

struct LoudnessRequest {
    bool requested = false;
    double target = 0;  // LUFS
};

// The loudnorm filter's own limits for a target.
inline constexpr double kLowestLoudness = -70;
inline constexpr double kHighestLoudness = -5;
// The true peak loudnorm is asked to keep under: a dB of room below -1 dBTP for what
// resampling and a lossy encoder add to the peaks.
inline constexpr double kTruePeakLimit = -2;

// Takes -loudness_target out of the output options. False with a reason when its value
// is no loudness loudnorm can aim at.
bool ReadLoudnessRequest(CommandLine& cmd, LoudnessRequest& request, std::string& error);

// What loudnorm printed at its end ("print_format=json").
struct LoudnessFigures {
    double integrated = 0;  // LUFS
    double truePeak = 0;    // dBTP
    double range = 0;       // LU
    double threshold = 0;   // LUFS
    double offset = 0;      // LU
    bool linear = false;    // "normalization_type": one gain, no compression
};
// The last report in an ffmpeg log; false when there is none or it holds no figures
// (silence measures "-inf").
bool ParseLoudnormReport(const std::string& log, LoudnessFigures& figures);

// Whether a measured sound can reach the target by one gain without its true peak
// passing the limit (else loudnorm falls back to its dynamic mode).
bool LinearPossible(const LoudnessFigures& measured, double target);

// What the measurement found and how the level will be changed, for the log.
std::string SourceLoudnessNote(const LoudnessFigures& measured, double target);

// The sample rate of the sound stream the run of this log took for its output; 0 when
// the log does not say.
int MappedSampleRate(const std::string& log);

// Why the conversion of this plan has no sound to bring to a loudness (the preset
// writes none, the source has none, the sound is copied); empty when it has.
std::string NothingToNormalise(const CommandLine& cmd, const Plan& plan, const std::vector<MediaFacts>& facts);

// The run that reads the sound the plan's conversion encodes, through the same filters,
// and measures it; its progress on Plan::kProgressFd.
std::vector<std::string> MeasureArguments(const CommandLine& cmd, const Plan& plan,
                                          const std::vector<MediaFacts>& facts, double target);

// The plan with loudnorm applying the measured figures; the sound leaves the filters at
// sampleRate (the preset's -ar wins over it).
void ApplyLoudness(Plan& plan, const LoudnessFigures& measured, double target, int sampleRate);

// Runs the measurement with its progress into report. figures and sampleRate (of the
// sound read) are set on success.
Ending MeasureLoudness(const Ffmpeg& ffmpeg, const std::vector<std::string>& args, ProgressReport& report,
                       LoudnessFigures& figures, int& sampleRate);

// Measures the written output (read through outputArgument with the claimed output on
// Plan::kOutputFd). Empty when it is within 1 LU of the target with its true peak at
// -1 dBTP or under; else why not, as a warning.
std::string CheckLoudness(const Ffmpeg& ffmpeg, const std::string& outputArgument, int outputFd, double target,
                          const LoudnessFigures& measured);

}  // namespace cfengine
