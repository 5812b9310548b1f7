#include "Drums.h"

#include <string>

namespace brakka
{
namespace
{
using K = ParameterKind;
using U = Unit;

// clang-format off
// id, name, minimum, maximum, interval, skew, default, unit, caption[, kind]
// drawnFrom (low, high, ...): the range the dice draw a sound control from,
// kept to musical values (no silent drums, decays that end, tunes in tune).
const ParameterDeclaration kickParameters[] = {
    drawnFrom (0.12f, 0.8f,        { "KICK_DECAY",  "Kick Decay",  0.01f,   1.0f,  0.01f,    1.0f,  0.25f, U::seconds, "Decay" }),
    drawnFrom (1.0f, 3.5f,         { "KICK_SHAPE",  "Kick Shape",  1.0f,    5.0f,  0.1f,     1.0f,  1.0f,  U::none,    "Shape" }),
    drawnFrom (0.06f, 0.25f,       { "KICK_LEVEL",  "Kick Level",  0.0f,    1.0f,  0.01f,    0.4f,  0.5f,  U::none,    "Level" }),
    drawnFrom (1.0f, 5.0f,         { "KICK_DRIVE",  "Kick Drive",  1.0f,    10.0f, 1.0f,     1.0f,  1.0f,  U::none,    "Drive" }),
    drawnFrom (0.0f, 0.05f,        { "KICK_NOISE",  "Kick Noise",  0.0f,    0.25f, 0.00001f, 0.2f,  0.01f, U::radians, "Noise" }),
    drawnFrom (26.0f, 36.0f,       { "KICK_NOTE",   "Kick Note",   24.0f,   36.0f, 1.0f,     1.0f,  33.0f, U::note,    "Tune", K::whole }),
    drawnFrom (0.01f, 0.4f,        { "KICK_IMPACT", "Kick Impact", 0.0001f, 1.0f,  0.0001f,  0.25f, 0.05f, U::none,    "Impact" }),
    drawnFrom (0.1f, 0.9f,         { "KICK_FM",     "Kick FM",     0.0f,    1.0f,  0.001f,   0.25f, 0.5f,  U::radians, "FM" }),
};

// Appended after Kit Morph. At their defaults the kick sounds as it always has:
// Note's pitch, falling all the way with the envelope. Octave lifts it for
// the higher kicks of drum machines; Sweep below 1 holds it up as it falls.
const ParameterDeclaration kickAppended[] = {
    drawnFrom (0.0f, 1.0f,         { "KICK_OCTAVE", "Kick Octave", 0.0f,    2.0f,  1.0f,     1.0f,  0.0f,  U::none,    "Octave", K::whole }),
    drawnFrom (0.3f, 1.0f,         { "KICK_SWEEP",  "Kick Sweep",  0.0f,    1.0f,  0.01f,    1.0f,  1.0f,  U::none,    "Sweep" }),
    // How long the body stays at its peak, pitch and level, before it falls.
    drawnFrom (0.0f, 0.05f,        { "KICK_HOLD",   "Kick Hold",   0.0f,    0.5f,  0.001f,   0.5f,  0.0f,  U::seconds, "Hold" }),
    // In the second section after Kit Morph: the pitch falls on its own
    // envelope, quicker than the level, as analogue kicks' do (at 0 it follows
    // the level's, as always).
    drawnFrom (0.0f, 0.08f,        { "KICK_PITCH_DECAY", "Kick Pitch Decay", 0.0f, 0.5f, 0.001f, 0.4f, 0.0f, U::seconds, "Pitch Decay" }),
    // In the third: the level falls by steady dB, as an analogue kick's
    // resonator rings out, rather than on its power curve (at 0, as always).
    drawnFrom (0.0f, 1.0f,         { "KICK_CURVE",       "Kick Curve",       0.0f, 1.0f, 0.01f,  1.0f, 0.0f, U::none,    "Curve" }),
    // And where its compressor starts: raised, a loud kick keeps its own fall.
    drawnFrom (-24.0f, -6.0f,      { "KICK_COMP_THRESHOLD", "Kick Comp Threshold", -40.0f, 0.0f, 0.1f, 1.0f, -15.0f, U::decibels, "Comp" }),
};

const ParameterDeclaration snareParameters[] = {
    drawnFrom (0.06f, 0.4f,        { "SNARE_DECAY",          "Snare Decay",          0.01f,   0.5f,  0.01f,    1.0f,  0.25f,  U::seconds,  "Decay" }),
    drawnFrom (1.0f, 3.0f,         { "SNARE_SHAPE",          "Snare Shape",          1.0f,    5.0f,  0.1f,     1.0f,  1.0f,   U::none,     "Shape" }),
    drawnFrom (0.04f, 0.2f,        { "SNARE_LEVEL",          "Snare Level",          0.0f,    1.0f,  0.01f,    0.4f,  0.3f,   U::none,     "Level" }),
    drawnFrom (1.0f, 6.0f,         { "SNARE_DRIVE",          "Snare Drive",          1.0f,    10.0f, 1.0f,     1.0f,  2.0f,   U::none,     "Drive" }),
    drawnFrom (0.005f, 0.2f,       { "SNARE_NOISE",          "Snare Noise",          0.0f,    0.25f, 0.00001f, 0.2f,  0.01f,  U::radians,  "Noise" }),
    drawnFrom (0.0f, 0.5f,         { "SNARE_REVERB",         "Snare Reverb",         0.0f,    1.0f,  0.01f,    1.0f,  0.3f,   U::none,     "Verb" }),
    drawnFrom (0.1f, 0.8f,         { "SNARE_REVERB_SIZE",    "Snare Reverb Size",    0.0f,    1.0f,  0.01f,    1.0f,  0.3f,   U::none,     "Verb Size" }),
    drawnFrom (-50.0f, -20.0f,     { "SNARE_GATE_THRESHOLD", "Snare Gate Threshold", -50.0f,  -1.0f, 0.1f,     0.3f,  -40.0f, U::decibels, "Gate" }),
    drawnFrom (38.0f, 48.0f,       { "SNARE_NOTE",           "Snare Note",           36.0f,   48.0f, 1.0f,     1.0f,  45.0f,  U::note,     "Tune", K::whole }),
    drawnFrom (0.005f, 0.1f,       { "SNARE_IMPACT",         "Snare Impact",         0.0001f, 1.0f,  0.0001f,  0.25f, 0.05f,  U::seconds,  "Impact" }),
    drawnFrom (0.2f, 0.9f,         { "SNARE_FM",             "Snare FM",             0.0f,    1.0f,  0.001f,   0.25f, 0.5f,   U::radians,  "FM" }),
};

// In the second section after Kit Morph: the kick's pitch controls, so the body
// reaches a snare's shell (Note tops out low) and can stay there. At their
// defaults the body sounds as it always has.
const ParameterDeclaration snareAppended[] = {
    drawnFrom (0.0f, 1.0f,         { "SNARE_OCTAVE",      "Snare Octave",      0.0f, 2.0f, 1.0f,   1.0f, 0.0f, U::none,    "Octave", K::whole }),
    drawnFrom (0.3f, 1.0f,         { "SNARE_SWEEP",       "Snare Sweep",       0.0f, 1.0f, 0.01f,  1.0f, 1.0f, U::none,    "Sweep" }),
    drawnFrom (0.0f, 0.08f,        { "SNARE_PITCH_DECAY", "Snare Pitch Decay", 0.0f, 0.5f, 0.001f, 0.4f, 0.0f, U::seconds, "Pitch Decay" }),
    // The noise click's level, up to the rattle of a snare's wires (Impact is its length).
    drawnFrom (0.05f, 0.6f,        { "SNARE_SNAPPY",      "Snare Snappy",      0.0f, 1.0f, 0.01f,  0.5f, 0.1f, U::none,    "Snappy" }),
    // In the third section: the kick's envelope curve and compressor threshold.
    drawnFrom (0.0f, 1.0f,         { "SNARE_CURVE",          "Snare Curve",          0.0f,   1.0f, 0.01f, 1.0f, 0.0f,   U::none,     "Curve" }),
    drawnFrom (-24.0f, -6.0f,      { "SNARE_COMP_THRESHOLD", "Snare Comp Threshold", -40.0f, 0.0f, 0.1f,  1.0f, -15.0f, U::decibels, "Comp" }),
    // The wires' noise high-passed on its own, as an analogue snare's snappy
    // is (at its lowest, off).
    drawnFrom (20.0f, 3000.0f,     { "SNARE_SNAPPY_TONE",    "Snare Snappy Tone",    20.0f,  8000.0f, 1.0f, 0.3f, 20.0f, U::hertz, "Wires" }),
};

const ParameterDeclaration hiHatParameters[] = {
    drawnFrom (0.03f, 0.3f,        { "HIHAT_DECAY",          "HiHat Decay",          0.01f, 1.0f,  0.01f, 1.0f, 0.15f, U::seconds, "Decay" }),
    drawnFrom (0.06f, 0.3f,        { "HIHAT_LEVEL",          "HiHat Level",          0.0f,  1.0f,  0.01f, 0.4f, 0.6f,  U::none,    "Level" }),
    drawnFrom (1.5f, 4.0f,         { "HIHAT_SHAPE",          "HiHat Shape",          1.0f,  5.0f,  0.1f,  1.0f, 2.0f,  U::none,    "Shape" }),
    drawnFrom (1.0f, 4.0f,         { "HIHAT_DRIVE",          "HiHat Drive",          1.0f,  10.0f, 1.0f,  1.0f, 1.0f,  U::none,    "Drive" }),
    drawnFrom (0.5f, 1.0f,         { "HIHAT_NOISE",          "HiHat Noise",          0.0f,  1.0f,  0.01f, 1.0f, 0.8f,  U::none,    "Noise" }),
    drawnFrom (0.05f, 0.4f,        { "HIHAT_DELAY",          "HiHat Delay",          0.0f,  1.0f,  0.01f, 1.0f, 0.0f,  U::seconds, "Delay" }),
    drawnFrom (0.0f, 0.2f,         { "HIHAT_DELAY_LEVEL",    "HiHat Delay Level",    0.0f,  1.0f,  0.01f, 0.4f, 0.0f,  U::none,    "Delay Level" }),
    drawnFrom (1.0f, 3.0f,         { "HIHAT_DELAY_FEEDBACK", "HiHat Delay Feedback", 0.0f,  10.0f, 1.0f,  1.0f, 1.0f,  U::none,    "Delay Feedback", K::whole }),
};

// Appended after every other parameter (see Drums.h). At their defaults the
// hat sounds as it did before them: its own high-pass at 500 Hz, no second
// one over it, and no metal. Tone below 500 Hz opens the hat's own high-pass
// lower; above, a second one brightens it.
const ParameterDeclaration hiHatAppended[] = {
    drawnFrom (250.0f, 6000.0f, { "HIHAT_TONE",  "HiHat Tone",  100.0f, 15000.0f, 1.0f,  0.3f, 500.0f, U::hertz, "Tone" }),
    drawnFrom (0.0f, 0.6f,      { "HIHAT_METAL", "HiHat Metal", 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   U::none,  "Metal" }),
    // Appended after Kit Morph: a low-pass over the hat, for the darker hats
    // of many machines; off (as the hat always was) at its top.
    drawnFrom (4000.0f, 20000.0f, { "HIHAT_LOWPASS", "HiHat Low-pass", 1000.0f, 20000.0f, 1.0f, 0.3f, 20000.0f, U::hertz, "Low-pass" }),
    // The low thump an analogue hat's amplifier lets through as it opens:
    // a one-sided pulse a few milliseconds long (none at 0, as always).
    drawnFrom (0.0f, 0.1f,        { "HIHAT_THUMP",   "HiHat Thump",    0.0f,    1.0f,     0.01f, 0.5f, 0.0f,     U::none,  "Thump" }),
    // In the second section after Kit Morph: how long the hat stays at its
    // peak before it falls, for the gated hats of electronic kits.
    drawnFrom (0.0f, 0.03f,       { "HIHAT_HOLD",    "HiHat Hold",     0.0f,    0.5f,     0.001f, 0.5f, 0.0f,    U::seconds, "Hold" }),
};

// The note's default was once declared below its range, which hosts saw as
// the range's minimum: 60 is what every instance has always started at.
const ParameterDeclaration woodParameters[] = {
    drawnFrom (0.03f, 0.35f,       { "WOOD_DECAY",       "Wood Decay",         0.01f, 0.5f,    0.01f, 1.0f, 0.25f,   U::seconds, "Decay" }),
    drawnFrom (1.0f, 2.5f,         { "WOOD_SHAPE",       "Wood Shape",         1.0f,  5.0f,    0.1f,  1.0f, 1.0f,    U::none,    "Shape" }),
    drawnFrom (0.04f, 0.18f,       { "WOOD_LEVEL",       "Wood Level",         0.0f,  1.0f,    0.01f, 0.4f, 0.3f,    U::none,    "Level" }),
    drawnFrom (1500.0f, 7500.0f,   { "WOOD_CUTOFF",      "Wood Filter Cutoff", 10.0f, 7500.0f, 10.0f, 0.3f, 7500.0f, U::hertz,   "Filter Cutoff" }),
    drawnFrom (1.0f, 12.0f,        { "WOOD_FM_RATIO_M1", "Wood FM Ratio M1",   0.5f,  16.0f,   0.5f,  1.0f, 5.0f,    U::none,    "FM M1 Ratio" }),
    drawnFrom (0.5f, 4.0f,         { "WOOD_FM_RATIO_M2", "Wood FM Ratio M2",   0.5f,  16.0f,   0.5f,  1.0f, 0.5f,    U::none,    "FM M2 Ratio" }),
    drawnFrom (0.0f, 0.4f,         { "WOOD_REVERB",      "Wood Reverb",        0.0f,  1.0f,    0.01f, 1.0f, 0.3f,    U::none,    "Reverb" }),
    drawnFrom (0.1f, 0.7f,         { "WOOD_REVERB_SIZE", "Wood Reverb Size",   0.0f,  1.0f,    0.01f, 1.0f, 0.3f,    U::none,    "Reverb Size" }),
    drawnFrom (60.0f, 72.0f,       { "WOOD_NOTE",        "Wood Note",          60.0f, 72.0f,   1.0f,  1.0f, 60.0f,   U::note,    "Tune", K::whole }),
};

const ParameterDeclaration rimParameters[] = {
    drawnFrom (0.05f, 0.2f,        { "RIM_LEVEL", "Rim Level", 0.0f,   1.0f,    0.01f,  0.4f,  0.4f,   U::none,    "Level" }),
    drawnFrom (0.7f, 1.5f,         { "RIM_TUNE",  "Rim Tune",  0.5f,   2.0f,    0.01f,  0.63f, 1.0f,   U::none,    "Tune" }),
    drawnFrom (0.01f, 0.06f,       { "RIM_DECAY", "Rim Decay", 0.005f, 0.2f,    0.001f, 0.5f,  0.03f,  U::seconds, "Decay" }),
    drawnFrom (300.0f, 2000.0f,    { "RIM_TONE",  "Rim Tone",  200.0f, 5000.0f, 1.0f,   0.3f,  500.0f, U::hertz,   "Tone" }),
};

// Octaves above Tune, so the rim reaches up to a clave's pitch.
const ParameterDeclaration rimAppended[] = {
    drawnFrom (0.0f, 1.0f, { "RIM_OCTAVE", "Rim Octave", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, U::none, "Octave", K::whole }),
    // Appended after Kit Morph: the noise click's level and length, up to the
    // long noise clicks of electronic kits.
    drawnFrom (0.2f, 1.0f,     { "RIM_CLICK",        "Rim Click",        0.0f,   1.0f, 0.01f,  1.0f, 0.6f,   U::none,    "Click" }),
    drawnFrom (0.002f, 0.02f,  { "RIM_CLICK_LENGTH", "Rim Click Length", 0.001f, 0.1f, 0.001f, 0.4f, 0.004f, U::seconds, "Click Length" }),
    // In the second section after Kit Morph: the upper sine's level, down to
    // none for a clave's single tone.
    drawnFrom (0.1f, 0.8f,     { "RIM_HIGH",         "Rim High",         0.0f,   1.0f, 0.01f,  1.0f, 0.45f,  U::none,    "High" }),
};

const ParameterDeclaration clapParameters[] = {
    drawnFrom (0.05f, 0.2f,        { "CLAP_LEVEL",  "Clap Level",  0.0f,   1.0f,    0.01f,   0.4f, 0.4f,    U::none,    "Level" }),
    drawnFrom (800.0f, 2500.0f,    { "CLAP_TONE",   "Clap Tone",   500.0f, 5000.0f, 1.0f,    0.3f, 1200.0f, U::hertz,   "Tone" }),
    drawnFrom (0.08f, 0.5f,        { "CLAP_DECAY",  "Clap Decay",  0.05f,  1.0f,    0.01f,   0.5f, 0.2f,    U::seconds, "Decay" }),
    drawnFrom (0.005f, 0.015f,     { "CLAP_SPREAD", "Clap Spread", 0.003f, 0.03f,   0.0005f, 0.6f, 0.01f,   U::seconds, "Spread" }),
};

const ParameterDeclaration tomParameters[] = {
    drawnFrom (0.06f, 0.22f,       { "TOM_LEVEL", "Tom Level", 0.0f,  1.0f,   0.01f,  0.4f, 0.5f,   U::none,    "Level" }),
    drawnFrom (70.0f, 220.0f,      { "TOM_TUNE",  "Tom Tune",  40.0f, 400.0f, 0.1f,   0.4f, 120.0f, U::hertz,   "Tune" }),
    drawnFrom (0.15f, 1.0f,        { "TOM_DECAY", "Tom Decay", 0.05f, 2.0f,   0.01f,  0.4f, 0.4f,   U::seconds, "Decay" }),
    drawnFrom (0.1f, 0.6f,         { "TOM_BEND",  "Tom Bend",  0.0f,  1.0f,   0.01f,  1.0f, 0.3f,   U::none,    "Bend" }),
    drawnFrom (0.01f, 0.1f,        { "TOM_NOISE", "Tom Noise", 0.0f,  0.5f,   0.001f, 0.5f, 0.05f,  U::none,    "Noise" }),
};

// Tone is the low-pass over body and noise: darker for a dull skin, brighter for a snappy one.
const ParameterDeclaration tomAppended[] = {
    drawnFrom (2000.0f, 12000.0f, { "TOM_TONE",   "Tom Tone",   200.0f, 16000.0f, 1.0f, 0.3f, 6000.0f, U::hertz, "Tone" }),
    // Octaves above Tune, for the higher drums of the family (congas, timbales).
    drawnFrom (0.0f, 1.0f,        { "TOM_OCTAVE", "Tom Octave", 0.0f,   2.0f,     1.0f, 1.0f, 0.0f,    U::none,  "Octave", K::whole }),
    // Appended after Kit Morph: how long the body rings at full level before it
    // decays, for the electronic toms that hold and then fall away.
    drawnFrom (0.0f, 0.05f,       { "TOM_HOLD",   "Tom Hold",   0.0f,   0.5f,     0.001f, 0.5f, 0.0f,  U::seconds, "Hold" }),
    // A second sine over the body, gliding and decaying with it, for the
    // electronic toms built of two (silent at Overtone Level 0, as always).
    drawnFrom (1.2f, 3.0f,        { "TOM_OVERTONE",       "Tom Overtone",       1.0f, 8.0f, 0.01f, 0.5f, 1.5f, U::none, "Overtone" }),
    drawnFrom (0.0f, 0.5f,        { "TOM_OVERTONE_LEVEL", "Tom Overtone Level", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, U::none, "Overtone Level" }),
    // In the second section after Kit Morph: the sines' level against the
    // noise's, down to a tom of noise alone, and how long the noise takes to
    // fall by 60 dB (at their defaults, the tom as it always was).
    drawnFrom (0.5f, 1.0f,        { "TOM_BODY",        "Tom Body",        0.0f,   1.0f, 0.01f,  1.0f, 1.0f,  U::none,    "Body" }),
    drawnFrom (0.02f, 0.15f,      { "TOM_NOISE_DECAY", "Tom Noise Decay", 0.005f, 1.0f, 0.001f, 0.4f, 0.05f, U::seconds, "Noise Decay" }),
};

const ParameterDeclaration openHatParameters[] = {
    drawnFrom (0.05f, 0.2f,        { "OPENHAT_LEVEL", "Open Hat Level", 0.0f,    1.0f,     0.01f, 0.4f, 0.5f,    U::none,    "Level" }),
    drawnFrom (0.2f, 1.5f,         { "OPENHAT_DECAY", "Open Hat Decay", 0.1f,    3.0f,     0.01f, 0.4f, 0.6f,    U::seconds, "Decay" }),
    drawnFrom (3000.0f, 11000.0f,  { "OPENHAT_TONE",  "Open Hat Tone",  1000.0f, 15000.0f, 1.0f,  0.4f, 6000.0f, U::hertz,   "Tone" }),
    drawnFrom (0.1f, 0.7f,         { "OPENHAT_METAL", "Open Hat Metal", 0.0f,    1.0f,     0.01f, 1.0f, 0.3f,    U::none,    "Metal" }),
};

// Appended after Kit Morph: how long the hat rings at full level before it
// decays, for the gated open hats of many machines.
const ParameterDeclaration openHatAppended[] = {
    drawnFrom (0.0f, 0.2f, { "OPENHAT_HOLD", "Open Hat Hold", 0.0f, 1.0f, 0.001f, 0.5f, 0.0f, U::seconds, "Hold" }),
    // In the second section after Kit Morph: the metal and noise unfiltered
    // under the high-pass, for a real hat's sound below Tone (none at 0).
    drawnFrom (0.0f, 0.3f, { "OPENHAT_LOW",  "Open Hat Low",  0.0f, 1.0f, 0.01f,  0.5f, 0.0f, U::none,    "Low" }),
    // In the third: a low-pass over it (off at 20 kHz), for an analogue hat's
    // band, and a short strike over the start of the hit, as its fast first fall.
    drawnFrom (4000.0f, 20000.0f, { "OPENHAT_LOWPASS", "Open Hat Low-pass", 1000.0f, 20000.0f, 1.0f, 0.3f, 20000.0f, U::hertz, "Low-pass" }),
    drawnFrom (0.0f, 1.0f,        { "OPENHAT_STRIKE",  "Open Hat Strike",   0.0f,    2.0f,     0.01f, 0.5f, 0.0f,     U::none,  "Strike" }),
};

const ParameterDeclaration crashParameters[] = {
    drawnFrom (0.04f, 0.17f,       { "CRASH_LEVEL", "Crash Level", 0.0f,    1.0f,     0.01f, 0.4f,  0.5f,    U::none,    "Level" }),
    drawnFrom (0.7f, 1.4f,         { "CRASH_TUNE",  "Crash Tune",  0.5f,    2.0f,     0.01f, 0.63f, 1.0f,    U::none,    "Tune" }),
    drawnFrom (0.6f, 3.5f,         { "CRASH_DECAY", "Crash Decay", 0.2f,    6.0f,     0.01f, 0.4f,  1.5f,    U::seconds, "Decay" }),
    drawnFrom (3000.0f, 9000.0f,   { "CRASH_TONE",  "Crash Tone",  1000.0f, 15000.0f, 1.0f,  0.4f,  5000.0f, U::hertz,   "Tone" }),
};

const ParameterDeclaration rideParameters[] = {
    drawnFrom (0.04f, 0.15f,       { "RIDE_LEVEL", "Ride Level", 0.0f,    1.0f,     0.01f, 0.4f,  0.4f,    U::none,    "Level" }),
    drawnFrom (0.8f, 1.5f,         { "RIDE_TUNE",  "Ride Tune",  0.5f,    2.0f,     0.01f, 0.63f, 1.0f,    U::none,    "Tune" }),
    drawnFrom (0.5f, 2.5f,         { "RIDE_DECAY", "Ride Decay", 0.2f,    6.0f,     0.01f, 0.4f,  1.0f,    U::seconds, "Decay" }),
    drawnFrom (4000.0f, 11000.0f,  { "RIDE_TONE",  "Ride Tone",  1000.0f, 15000.0f, 1.0f,  0.4f,  7000.0f, U::hertz,   "Tone" }),
};

// Appended after Kit Morph: how slowly the cymbal swells in, and how long it
// rings at full level before it decays.
const ParameterDeclaration crashAppended[] = {
    drawnFrom (0.001f, 0.03f, { "CRASH_ATTACK", "Crash Attack", 0.0005f, 0.1f, 0.0001f, 0.4f, 0.002f, U::seconds, "Attack" }),
    drawnFrom (0.0f, 0.2f,    { "CRASH_HOLD",   "Crash Hold",   0.0f,    1.0f, 0.001f,  0.5f, 0.0f,   U::seconds, "Hold" }),
    // In the second section after Kit Morph: the metal and noise unfiltered
    // under the filters, for a real cymbal's sound below its band (none at 0).
    drawnFrom (0.0f, 0.3f,    { "CRASH_LOW",    "Crash Low",    0.0f,    1.0f, 0.01f,   0.5f, 0.0f,   U::none,    "Low" }),
};

const ParameterDeclaration rideAppended[] = {
    drawnFrom (0.001f, 0.02f, { "RIDE_ATTACK", "Ride Attack", 0.0005f, 0.1f, 0.0001f, 0.4f, 0.002f, U::seconds, "Attack" }),
    drawnFrom (0.0f, 0.2f,    { "RIDE_HOLD",   "Ride Hold",   0.0f,    1.0f, 0.001f,  0.5f, 0.0f,   U::seconds, "Hold" }),
    drawnFrom (0.0f, 0.3f,    { "RIDE_LOW",    "Ride Low",    0.0f,    1.0f, 0.01f,   0.5f, 0.0f,   U::none,    "Low" }),
};

// In the third section after Kit Morph: how wide the band is. At its default
// the clap sounds as it always has.
const ParameterDeclaration clapAppended[] = {
    drawnFrom (0.8f, 4.0f,     { "CLAP_Q", "Clap Q", 0.3f, 6.0f, 0.01f, 0.5f, 1.8f, U::none, "Q" }),
};

const ParameterDeclaration cowbellParameters[] = {
    drawnFrom (0.04f, 0.15f,       { "COWBELL_LEVEL", "Cowbell Level", 0.0f,   1.0f,    0.01f, 0.4f,  0.4f,    U::none,    "Level" }),
    drawnFrom (0.7f, 1.5f,         { "COWBELL_TUNE",  "Cowbell Tune",  0.5f,   2.0f,    0.01f, 0.63f, 1.0f,    U::none,    "Tune" }),
    drawnFrom (0.08f, 0.6f,        { "COWBELL_DECAY", "Cowbell Decay", 0.05f,  1.5f,    0.01f, 0.5f,  0.3f,    U::seconds, "Decay" }),
    drawnFrom (1500.0f, 4000.0f,   { "COWBELL_TONE",  "Cowbell Tone",  500.0f, 8000.0f, 1.0f,  0.4f,  2600.0f, U::hertz,   "Tone" }),
};

// In the third section after Kit Morph: the strike's length and how wide the
// band is. At their defaults the cowbell sounds as it always has.
const ParameterDeclaration cowbellAppended[] = {
    drawnFrom (0.02f, 0.1f,    { "COWBELL_STRIKE", "Cowbell Strike", 0.005f, 0.2f, 0.001f, 0.5f, 0.05f, U::seconds, "Strike" }),
    drawnFrom (1.2f, 5.0f,     { "COWBELL_Q",      "Cowbell Q",      0.5f,   10.0f, 0.01f, 0.5f, 2.5f,  U::none,    "Q" }),
};

// A choice's value is an index into its names, and createParameter reads the names from 0 up to
// the declared maximum. DRUM_OUTPUTS has maximum 1 for these two names; a higher maximum without
// another name would read past the end.
const char* const drumOutputChoices[] = { "Copies", "Separate" };

const ParameterDeclaration globalDeclarations[] = {
    drawnFrom (0.1f, 0.5f,         { "GLOBAL_DELAY",            "Global Delay",            0.0f, 1.0f,     0.01f, 0.4f, 0.0f,     U::seconds, "Delay" }),
    drawnFrom (0.0f, 0.2f,         { "GLOBAL_DELAY_LEVEL",      "Global Delay Level",      0.0f, 1.0f,     0.01f, 0.3f, 0.0f,     U::none,    "Delay Level" }),
    drawnFrom (1.0f, 4.0f,         { "GLOBAL_DELAY_FEEDBACK",   "Global Delay Feedback",   0.0f, 10.0f,    1.0f,  1.0f, 1.0f,     U::none,    "Delay Feedback", K::whole }),
    drawnFrom (4000.0f, 20000.0f,  { "GLOBAL_CUTOFF",           "Global Filter Cutoff",    1.0f, 20000.0f, 1.0f,  0.3f, 20000.0f, U::hertz,   "Cutoff" }),
    drawnFrom (0.0f, 0.3f,         { "GLOBAL_RES",              "Global Filter Resonance", 0.0f, 1.0f,     0.01f, 1.0f, 0.0f,     U::none,    "Resonance" }),
    drawnFrom (0.0f, 0.5f,         { "GLOBAL_SATURATION_LEVEL", "Global Saturation",       0.0f, 1.0f,     0.01f, 0.4f, 0.0f,     U::none,    "Saturation" }),
    // Where the LV2's drums play when a host maps every port: copies beside
    // the whole kit in the main pair, or each drum on its own pair alone.
    { "DRUM_OUTPUTS",            "Drum Outputs",            0.0f, 1.0f,     1.0f,  1.0f, 0.0f,     U::none,    "Drum Outputs",
      K::choice, drumOutputChoices, false, false },
};

static_assert (std::size (kickParameters) == kick::numFirstParameters);
static_assert (std::size (kickAppended) == kick::numAppended + kick::numLater + kick::numNewer + kick::numLatest);
static_assert (std::size (snareAppended) == snare::numNewer + snare::numLatest);
static_assert (std::size (snareParameters) == snare::numFirstParameters);
static_assert (std::size (hiHatParameters) == hiHat::numFirstParameters);
static_assert (std::size (hiHatAppended) == hiHat::numAppended + hiHat::numLater + hiHat::numNewer);
static_assert (std::size (rimAppended) == rim::numAppended + rim::numLater + rim::numNewer);
static_assert (std::size (tomAppended) == tom::numAppended + tom::numLater + tom::numNewer);
static_assert (std::size (openHatAppended) == openHat::numLater + openHat::numNewer + openHat::numLatest);
static_assert (std::size (crashAppended) == metal::numCymbalLater + metal::numCymbalNewer);
static_assert (std::size (rideAppended) == metal::numCymbalLater + metal::numCymbalNewer);
static_assert (std::size (woodParameters) == wood::numFirstParameters);
static_assert (std::size (globalDeclarations) == global::numGlobalParameters);
static_assert (std::size (rimParameters) == rim::numFirstParameters);
static_assert (std::size (clapParameters) == clap::numFirstParameters);
static_assert (std::size (clapAppended) == clap::numLatest);
static_assert (std::size (cowbellAppended) == cowbell::numLatest);
static_assert (std::size (tomParameters) == tom::numFirstParameters);
static_assert (std::size (openHatParameters) == openHat::numFirstParameters);
static_assert (std::size (crashParameters) == metal::numFirstParameters);
static_assert (std::size (rideParameters) == metal::numFirstParameters);
static_assert (std::size (cowbellParameters) == metal::numFirstParameters);

// id, name, title, note, notes, number of notes, level, silent when absent, parameters, count,
// editor order, number of knobs, colour, choke group, velocity scales level, appended parameters, count
constexpr DrumDescription descriptions[] = {
    { DrumId::kick, "Kick", "Kick Drum", 36, { 36 }, 1, kick::level, false, kickParameters, kick::numFirstParameters,
      { kick::note, kick::octave, kick::level, kick::hold, kick::decay, kick::shape, kick::curve, kick::sweep, kick::pitchDecay,
        kick::transientLevel, kick::noise, kick::fm, kick::drive, kick::compThreshold }, 14, 0xffe8603c, 0, true, kickAppended,
      kick::numAppended + kick::numLater + kick::numNewer + kick::numLatest },
    { DrumId::snare, "Snare", "Snare Drum", 38, { 38 }, 1, snare::level, false, snareParameters, snare::numFirstParameters,
      { snare::note, snare::octave, snare::level, snare::decay, snare::shape, snare::curve, snare::sweep,
        snare::pitchDecay, snare::drive, snare::transientDecay, snare::snappy, snare::snappyTone, snare::noise, snare::fm, snare::reverb,
        snare::reverbSize, snare::compThreshold, snare::gateThreshold }, 18,
      0xfff2b134, 0, true, snareAppended, snare::numNewer + snare::numLatest },
    // The pedal hat plays the closed hat.
    { DrumId::hiHat, "HiHat", "HiHat", 42, { 42, 44 }, 2, hiHat::level, false, hiHatParameters, hiHat::numFirstParameters,
      { hiHat::level, hiHat::hold, hiHat::decay, hiHat::shape, hiHat::tone, hiHat::lowPass, hiHat::thump, hiHat::metal, hiHat::noise,
        hiHat::drive, hiHat::delay, hiHat::delayLevel, hiHat::delayFeedback }, 13,
      0xff49c6b6, 1, true, hiHatAppended, hiHat::numAppended + hiHat::numLater + hiHat::numNewer },
    { DrumId::wood, "Wood", "Wood Block", 43, { 43 }, 1, wood::level, false, woodParameters, wood::numFirstParameters,
      { wood::note, wood::level, wood::decay, wood::shape, wood::cutoff, wood::fmRatioM1, wood::fmRatioM2,
        wood::reverb, wood::reverbSize }, 9,
      0xffc98a4b, 0, false, nullptr, 0 },
    { DrumId::rim, "Rim", "Rim Shot", 37, { 37 }, 1, rim::level, true, rimParameters, rim::numFirstParameters,
      { rim::tune, rim::octave, rim::level, rim::decay, rim::high, rim::tone, rim::click, rim::clickLength }, 8,
      0xffd9d2c5, 0, true, rimAppended, rim::numAppended + rim::numLater + rim::numNewer },
    { DrumId::clap, "Clap", "Clap", 39, { 39 }, 1, clap::level, true, clapParameters, clap::numFirstParameters,
      { clap::level, clap::tone, clap::q, clap::decay, clap::spread }, 5, 0xffe0709b, 0, true, clapAppended, clap::numLatest },
    { DrumId::tom, "Tom", "Toms", 45, { 41, 45, 47, 48, 50 }, 5, tom::level, true, tomParameters, tom::numFirstParameters,
      { tom::tune, tom::octave, tom::level, tom::body, tom::hold, tom::decay, tom::bend, tom::noise, tom::noiseDecay,
        tom::tone, tom::overtone, tom::overtoneLevel }, 12, 0xff8f7ad6, 0, true,
      tomAppended, tom::numAppended + tom::numLater + tom::numNewer },
    { DrumId::openHat, "Open Hat", "Open Hat", 46, { 46 }, 1, openHat::level, true, openHatParameters,
      openHat::numFirstParameters,
      { openHat::level, openHat::strike, openHat::hold, openHat::decay, openHat::tone, openHat::lowPass, openHat::low,
        openHat::metal }, 8,
      0xff5fd0e8, 1, true, openHatAppended, openHat::numLater + openHat::numNewer + openHat::numLatest },
    { DrumId::crash, "Crash", "Crash", 49, { 49, 57 }, 2, metal::level, true, crashParameters, metal::numFirstParameters,
      { metal::tune, metal::level, metal::attack, metal::hold, metal::decay, metal::tone, metal::low }, 7, 0xffb8d45a,
      0, true, crashAppended, metal::numCymbalLater + metal::numCymbalNewer },
    { DrumId::ride, "Ride", "Ride", 51, { 51, 59 }, 2, metal::level, true, rideParameters, metal::numFirstParameters,
      { metal::tune, metal::level, metal::attack, metal::hold, metal::decay, metal::tone, metal::low }, 7, 0xff7fc47a,
      0, true, rideAppended, metal::numCymbalLater + metal::numCymbalNewer },
    { DrumId::cowbell, "Cowbell", "Cowbell", 56, { 56 }, 1, metal::level, true, cowbellParameters,
      metal::numFirstParameters, { cowbell::tune, cowbell::level, cowbell::strike, cowbell::decay, cowbell::tone, cowbell::q }, 6,
      0xffe8a95c, 0, true, cowbellAppended, cowbell::numLatest },
};
// clang-format on

static_assert (std::size (descriptions) == numDrums);

constexpr bool appendedCountsMatch()
{
    for (size_t d = 0; d < std::size (descriptions); ++d)
        if (descriptions[d].numAppended != appendedCounts[d] + laterCounts[d] + newerCounts[d] + latestCounts[d]
            || descriptions[d].numFirstParameters != parameterCounts[d])
            return false;
    return true;
}
static_assert (appendedCountsMatch());

// The index is the group's number, with 0 for no group, as in DrumDescription::chokeGroup.
const char* const chokeGroupChoices[] = { "None", "1", "2", "3", "4" };
// One more name than there are groups, for "None". The declared maximum is numChokeGroups, so
// index 4 must exist.
static_assert (std::size (chokeGroupChoices) == play::numChokeGroups + 1);

const char* const midiChannelChoices[] = { "Omni", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                           "9",    "10", "11", "12", "13", "14", "15", "16" };

const ParameterDeclaration settingsDeclarations[] = {
    { "MIDI_CHANNEL", "MIDI Channel", 0.0f, 16.0f, 1.0f, 1.0f, 0.0f, U::none, "MIDI Channel", K::choice,
      midiChannelChoices, false, false },
};
static_assert (std::size (settingsDeclarations) == settings::numSettingsParameters);

// Not in kits: a kit file stays one sound, and loading one leaves the blend alone.
const ParameterDeclaration morphDeclarations[] = {
    { "KIT_MORPH", "Kit Morph", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, U::none, "Morph", K::real, nullptr, true, false,
      false },
};
static_assert (std::size (morphDeclarations) == morph::numMorphParameters);

/** Every drum plays through the same five controls; their IDs and names are
    the drum's own ("KICK_TRIGGER_NOTE", "Kick Trigger Note"), so they are
    made once, here, from the drum's description. */
struct PlayDeclarations
{
    std::array<std::string, play::numPlayParameters> ids, names;
    std::array<ParameterDeclaration, play::numPlayParameters> declarations;
};

// Read from the level's ID and not made from the drum's name, because the two can differ by more
// than case: "Open Hat" has the IDs "OPENHAT_...".
std::string idPrefixOf (const DrumDescription& d)
{
    // Every sound parameter's ID starts with the drum's prefix and an underscore.
    const std::string level = d.parameters[d.levelParameter].id;
    // Keeps the underscore: in "KICK_LEVEL" it is at 4, so the first 5 characters, "KICK_", are
    // returned. Without an underscore, npos + 1 wraps to 0 and the prefix is empty, which would
    // leave the playing IDs with nothing to tell the drums apart.
    return level.substr (0, level.find ('_') + 1);
}

const std::array<PlayDeclarations, numDrums>& allPlayDeclarations()
{
    static const auto all = []
    {
        std::array<PlayDeclarations, numDrums> made;

        for (auto drum : allDrums)
        {
            const auto& d = describe (drum);
            auto& p = made[(size_t) drum];
            const auto prefix = idPrefixOf (d);
            const std::string name = d.name;

            // suffix, name, minimum, maximum, interval, default, unit, caption, kind, choices, automatable
            struct Shape
            {
                const char* suffix;
                const char* name;
                float minimum, maximum, interval, defaultValue;
                Unit unit;
                const char* caption;
                ParameterKind kind;
                const char* const* choices;
                bool automatable;
            };

            // clang-format off
            const Shape shapes[] = {
                { "TRIGGER_NOTE", "Trigger Note",      0.0f, 127.0f, 1.0f,  (float) d.note,
                  U::noteNumber, "Note",      K::whole,  nullptr,           false },
                { "CHOKE",        "Choke Group",       0.0f, (float) play::numChokeGroups, 1.0f, (float) d.chokeGroup,
                  U::none,       "Choke",     K::choice, chokeGroupChoices, true },
                // A drum that never followed velocity keeps its level for every hit.
                { "VELOCITY",     "Velocity",          0.0f, 1.0f,   0.01f, d.velocityScalesLevel ? 1.0f : 0.0f,
                  U::none,       "Velocity",  K::real,   nullptr,           true },
                { "VEL_TONE",     "Velocity To Tone",  0.0f, 1.0f,   0.01f, 0.0f,
                  U::none,       "Vel Tone",  K::real,   nullptr,           true },
                { "VARIATION",    "Variation",         0.0f, 1.0f,   0.01f, 0.0f,
                  U::none,       "Variation", K::real,   nullptr,           true },
            };
            // clang-format on
            static_assert (std::size (shapes) == play::numPlayParameters);

            for (size_t i = 0; i < std::size (shapes); ++i)
            {
                const auto& shape = shapes[i];
                p.ids[i] = prefix + shape.suffix;
                p.names[i] = name + " " + shape.name;
                p.declarations[i] = { p.ids[i].c_str(),
                                      p.names[i].c_str(),
                                      shape.minimum,
                                      shape.maximum,
                                      shape.interval,
                                      1.0f,
                                      shape.defaultValue,
                                      shape.unit,
                                      shape.caption,
                                      shape.kind,
                                      shape.choices,
                                      shape.automatable,
                                      true,
                                      false };
            }
        }

        return made;
    }();

    return all;
}
} // namespace

// Picks the row by the enum's value without looking at its id field: DrumId::rim is 4 and gets the
// fifth row. A value outside the eleven drums would read past the table.
const DrumDescription& describe (DrumId drum) noexcept { return descriptions[(int) drum]; }

// The pointer carries no length; callers must stop at global::numParameters.
const ParameterDeclaration* globalParameters() noexcept { return globalDeclarations; }

const ParameterDeclaration* playParameters (DrumId drum)
{
    return allPlayDeclarations()[(size_t) drum].declarations.data();
}

const ParameterDeclaration* settingsParameters() noexcept { return settingsDeclarations; }

const ParameterDeclaration* morphParameters() noexcept { return morphDeclarations; }
} // namespace brakka
