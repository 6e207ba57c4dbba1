/*
 * Parses an embedded table of conversion presets into rows and builds from a row the engine
 * options that preset must produce, so tests can compare against a record kept apart from the code
 * under test. CatalogueSheet splits each line at its bars and turns a lone dash into an empty
 * string; ExpectedOptions reads an empty column as an option to leave out. Both depend on the
 * fixed column order, and no state is kept between calls.
 */
#pragma once

// The preset catalogue as the product sheet lists it, one row per preset:
// index|command|name|extension|format|video codec|audio codec|frame|frame for a wide
// source ("fixed": the frame whatever the source)|video bit/s|fps|audio bit/s|Hz|channels|other
// A dash means "not set". Tests read it as an independent record of what each preset is.

#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

// The raw literal keeps its quotes and line breaks as they are, and nothing inside it can be a
// comment: a note among the rows would be parsed as a row and std::stoi would throw on it. The
// text begins with a line break, which gives one blank line before row 0. Cells are read by
// position, so a new column in the middle shifts the reads in CatalogueSheet.
inline const char* const kCatalogueSheet = R"sheet(
0|32794|iPod MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|480x320|480x270|1200000|30|96000|48000|2|
1|32795|iPod H.264 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|1200000|30|96000|48000|2|
2|32798|iPhone MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|480x320|480x270|1200000|30|96000|48000|2|
3|32799|iPhone H.264 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|1200000|30|96000|48000|2|
4|32800|iPhone MOV Video (.mov)|.mov|mov|libxvid|aac|640x480|640x360|1200000|30|96000|48000|2|
5|32801|iPhone Ringtones (.m4r)|.m4r|mov|-|aac|-|-|-|-|64000|48000|2|audio only
6|32802|iPad HD Video (.mp4)|.mp4|mp4|libx264|aac|1280x720|1280x720|4000000|30|128000|48000|2|
7|32803|iPad MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|640x480|640x360|2000000|30|128000|48000|2|
8|32804|iPad H.264 Video (.mp4)|.mp4|mp4|libx264|aac|768x576|768x432|4000000|30|128000|48000|2|
9|32805|PSP Video (.mp4)|.mp4|mp4|libxvid|aac|368x208|fixed|512000|29.97|128000|44100|2|
10|32806|Playstation Video (.mp4)|.mp4|mp4|libxvid|aac|368x208|fixed|512000|29.97|128000|44100|2|
11|32807|Pocket PC (.avi)|.avi|avi|libxvid|libmp3lame|320x172|320x180|128000|14.98|192000|22050|2|
12|32808|Windows Mobile (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|900000|30|128000|44100|2|
13|32810|Nokia FLV Series (.flv)|.flv|flv|flv|libmp3lame|320x240|320x180|256000|15|192000|44100|2|
14|32811|Nokia M4A Audio (.m4a)|.m4a|mp4|-|aac|-|-|-|-|96000|44100|2|audio only
15|32812|Nokia MP3 Audio (.mp3)|.mp3|mp3|-|libmp3lame|-|-|-|-|192000|44100|2|audio only
16|32813|Nokia MP4 Series (.mp4)|.mp4|mp4|libxvid|libmp3lame|320x240|320x180|256000|15|96000|44100|2|
17|32814|Nokia WAV Series (.wav)|.wav|wav|-|pcm_s16le|-|-|-|-|128000|44100|2|audio only
18|32815|Nokia WMV Series (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|256000|15|96000|44100|2|
19|32817|Sony Ericsson W810C (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
20|32818|Sony Ericsson S500C (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
21|32819|Sony Ericsson K818C (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
22|32820|Sony Ericsson W830C (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
23|32821|Sony Ericsson 3GP Series (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
24|32822|Sony Ericsson MP4 Series (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|96000|22050|2|
25|32824|Samsung SGH-E848 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
26|32825|Samsung SGH-E908 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
27|32826|Samsung SGH-D828 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
28|32827|Samsung SGH-F308 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|128000|15|12200|8000|1|
29|32828|Samsung 3GP Series (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
30|32829|Samsung MP4 Series (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|32000|22050|2|
31|32834|Motorola RAZR2 V8 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
32|32835|Motorola A1200 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
33|32836|Motorola ROKR E6 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
34|32837|Motorola Q8 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
35|32838|Motorola 3GP Series (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
36|32839|LG KG70 (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
37|32840|LG KU990 (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|64000|22050|2|
38|32841|LG Prada KE850 (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|64000|22050|2|
39|32842|LG KE970 (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|64000|22050|2|
40|32843|LG 3GP Series (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|128000|15|12200|8000|1|
41|32844|LG MP4 Series (.mp4)|.mp4|mp4|libxvid|aac|176x144|176x100|160000|15|96000|22050|2|
42|32845|BlackBerry AVI Series (.avi)|.avi|avi|h263|libmp3lame|176x144|176x100|256000|15|192000|44100|2|
43|32846|BlackBerry 3GP Series (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|256000|15|12200|-|-|
44|32847|BlackBerry MP4 Series (.mp4)|.mp4|mp4|libxvid|aac|320x240|320x180|384000|24|96000|44100|2|
45|32848|BlackBerry WMV Series (.wmv)|.wmv|asf|wmv2|wmav2|176x144|176x100|256000|15|96000|44100|2|
46|32852|BlackBerry M4A Series (.m4a)|.m4a|m4a|-|aac|-|-|-|-|96000|44100|2|audio only
47|32849|Gphone MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|320x240|320x180|768000|24|128000|32000|2|
48|32850|Gphone H.264 Video (.mp4)|.mp4|mp4|libx264|aac|320x240|320x180|768000|24|128000|32000|2|
49|32851|Gphone WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|640x480|640x360|1200000|30|96000|48000|2|
50|32857|DVD NTSC (.vob)|.vob|-|-|-|-|-|6000000|-|448000|-|-|DVD
51|32858|DVD PAL (.vob)|.vob|-|-|-|-|-|6000000|-|448000|-|-|DVD
52|32859|SVCD NTSC (.mpg)|.mpg|-|-|-|-|-|2040000|-|224000|-|-|"-target ntsc-svcd "
53|32860|SVCD PAL (.mpg)|.mpg|-|-|-|-|-|2040000|-|224000|-|-|"-target pal-svcd "
54|32861|VCD NTSC (.mpg)|.mpg|-|-|-|-|-|1150000|-|448000|-|-|"-target ntsc-vcd "
55|32862|VCD PAL (.mpg)|.mpg|-|-|-|-|-|1150000|-|448000|-|-|"-target pal-vcd "
56|32864|AVI HD Video (.avi)|.avi|avi|libxvid|libmp3lame|1920x1080|fixed|8000000|30|192000|48000|2|
57|32865|MKV HD Video (.mkv)|.mkv|matroska|libx264|libmp3lame|1920x1080|fixed|6000000|30|320000|48000|6|
58|32866|MPEG-4 HD Video (.mp4)|.mp4|mp4|libxvid|aac|1920x1080|fixed|8000000|30|320000|48000|6|
59|32867|MPEG-2 HD Video (.mpg)|.mpg|mpeg|mpeg2video|mp2|1920x1080|fixed|8000000|30|320000|48000|2|
60|32868|MPEG-TS HD Video (.ts)|.ts|mpegts|libx264|ac3|1920x1080|fixed|6000000|30|448000|48000|6|
61|32869|WMV HD Video (.wmv)|.wmv|asf|wmv2|wmav2|1920x1080|fixed|256000|30|256000|48000|2|
62|32870|MOV HD Video (.mov)|.mov|mov|libxvid|aac|1280x720|fixed|2000000|30|96000|44100|2|
63|32871|3GPP (.3gp)|.3gp|3gp|h263|libopencore_amrnb|176x144|176x100|160000|15|12200|8000|1|
64|32872|3GPP2 (.3g2)|.3g2|3g2|libxvid|aac|176x144|176x100|512000|15|64000|44100|2|
65|32873|ASF (.asf)|.asf|asf|wmv2|wmav2|160x128|160x90|256000|30|128000|44100|2|
66|32874|AVI (.avi)|.avi|avi|msmpeg4|libmp3lame|640x480|640x360|1200000|30|192000|44100|2|
67|32875|H.264 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|900000|30|96000|48000|2|
68|32876|M4V-MPEG-4 Video (.m4v)|.m4v|mp4|libxvid|aac|640x480|640x360|900000|30|96000|48000|2|
69|32877|MKV Video (.mkv)|.mkv|matroska|libx264|aac|720x480|720x406|900000|30|128000|44100|2|
70|32878|MOV-QuickTime (.mov)|.mov|mov|libxvid|aac|640x480|640x360|900000|30|96000|44100|2|
71|32879|MPEG-1 Video (.mpg)|.mpg|mpeg|mpeg1video|mp2|640x480|640x360|2000000|23.97|224000|44100|2|
72|32880|MPEG-2 Video (.mpg)|.mpg|mpeg|mpeg2video|mp2|720x480|720x406|4000000|29.97|128000|44100|2|
73|32881|MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|640x480|640x360|900000|30|96000|44100|2|
74|32882|WMV (.wmv)|.wmv|asf|wmv2|wmav2|160x128|160x90|256000|30|128000|44100|2|
75|32883|AAC (.aac)|.aac|aac|-|aac|-|-|-|-|128000|44100|2|audio only
76|32884|AC3 (.ac3)|.ac3|ac3|-|ac3|-|-|-|-|448000|48000|2|audio only
77|32885|AIFF (.aiff)|.aiff|aiff|-|pcm_s16be|-|-|-|-|192000|48000|2|audio only
78|32886|FLAC (.flac)|.flac|flac|-|flac|-|-|-|-|192000|48000|2|audio only
79|32887|M4A (.m4a)|.m4a|m4a|-|aac|-|-|-|-|128000|44100|2|audio only
80|32888|MKA (.mka)|.mka|mka|-|aac|-|-|-|-|128000|44100|2|audio only
81|32889|MP2 (.mp2)|.mp2|mp2|-|mp2|-|-|-|-|128000|44100|2|audio only
82|32890|MP3 (.mp3)|.mp3|mp3|-|libmp3lame|-|-|-|-|192000|44100|2|audio only
83|32891|OGG (.ogg)|.ogg|ogg|-|vorbis|-|-|-|-|128000|44100|2|audio only
84|32892|SUN AU Format (.au)|.au|au|-|pcm_s16be|-|-|-|-|192000|48000|2|audio only
85|32893|WAV (.wav)|.wav|wav|-|pcm_s16le|-|-|-|-|128000|44100|2|audio only
86|32894|WMA (.wma)|.wma|wma|-|wmav1|-|-|-|-|256000|44100|2|audio only
87|32898|Youtube Common FLV (.flv)|.flv|flv|flv|libmp3lame|320x240|320x180|640000|15|96000|44100|2|
88|32899|Youtube HD Video (.flv)|.flv|flv|libx264|libmp3lame|960x720|fixed|640000|15|96000|48000|2|
89|32900|Youtube MP4 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|640000|15|96000|48000|2|
90|32901|Facebook MP4 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|640000|15|96000|48000|2|
91|32903|Apple DV NTSC (.dv)|.dv|-|-|-|-|-|6000000|-|-|-|-|"-target ntsc-dv "
92|32904|Apple DV PAL (.dv)|.dv|-|-|-|-|-|6000000|-|-|-|-|"-target pal-dv "
93|32905|DV AVI NTSC (.avi)|.avi|avi|dvvideo|pcm_s16le|720x480|fixed|6000000|29.97|-|48000|2|
94|32906|DV AVI PAL (.avi)|.avi|avi|dvvideo|pcm_s16le|720x576|fixed|6000000|25|-|48000|2|
95|32908|Apple TV 720p H.264 Movie (.mp4)|.mp4|mp4|libx264|aac|1280x720|fixed|4000000|24|128000|48000|6|
96|32909|Apple TV 480p MPEG-4 Movie (.mp4)|.mp4|mp4|libxvid|aac|640x480|640x360|1500000|30|128000|48000|2|
97|32911|Xbox 360 HD Video (.wmv)|.wmv|asf|wmv2|wmav2|1280x720|1280x720|256000|29.97|256000|44100|2|
98|32912|Xbox 360 Video (.wmv)|.wmv|asf|wmv2|wmav2|720x480|720x406|1500000|30|128000|44100|2|
99|32915|Zune HD - MP4 (.mp4)|.mp4|mp4|libx264|aac|1280x720|fixed|8000000|30|320000|44100|2|
100|32916|Zune HD - WMV (.wmv)|.wmv|asf|wmv2|wmav2|1280x720|fixed|4000000|29.97|384000|44100|2|
101|32913|Zune MP4 Video (.mp4)|.mp4|mp4|libx264|aac|640x480|640x360|1500000|30|384000|44100|2|
102|32914|Zune WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|512000|25|32000|44100|2|
103|32919|Archos 105 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|160x128|160x90|160000|25|256000|44100|2|
104|32920|Archos 404/405 AvI Video (.avi)|.avi|avi|libxvid|libmp3lame|240x160|240x136|1500000|25|192000|48000|2|
105|32921|Archos 404/405 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|240x160|240x136|1500000|29.97|128000|44100|2|
106|32922|Archos 5/7 AvI Video (.avi)|.avi|avi|libxvid|libmp3lame|640x480|640x360|2000000|29.97|192000|48000|2|
107|32923|Archos 5/7 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|640x480|640x360|2000000|25|128000|44100|2|
108|32924|Archos 504/604 AVI Video (.avi)|.avi|avi|libxvid|libmp3lame|320x240|320x180|1500000|30|192000|48000|2|
109|32925|Archos 504/604 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|1500000|30|128000|44100|2|
110|32926|Archos 605/704/705 AVI Video (.avi)|.avi|avi|libxvid|libmp3lame|640x480|640x360|2000000|29.97|192000|48000|2|
111|32927|Archos 605/704/705 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|640x480|640x360|2000000|25|128000|44100|2|
112|32928|Archos AV500/AV700 AVI Video (.avi)|.avi|avi|libxvid|libmp3lame|320x240|320x180|1500000|25|192000|48000|2|
113|32929|Archos AV500/AV700 WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|900000|30|128000|44100|2|
114|32930|Archos Player AVI Video (.avi)|.avi|avi|libxvid|libmp3lame|640x480|640x360|900000|30|192000|44100|2|
115|32932|Zen Player AVI Video (.avi)|.avi|avi|libxvid|libmp3lame|480x272|480x270|900000|30|192000|44100|2|
116|32933|Zen Player MPEG-1 Video (.mpg)|.mpg|mpeg|mpeg1video|mp2|352x240|352x198|1500000|25|64000|44100|2|
117|32934|Zen Player MPEG-2 Video (.mpg)|.mpg|mpeg|mpeg2video|mp2|352x288|352x198|1500000|25|64000|44100|2|
118|32935|Zen Player MPEG-4 Video (.mp4)|.mp4|mp4|libxvid|aac|320x240|fixed|900000|30|128000|44100|2|
119|32936|Zen Player WMV Video (.wmv)|.wmv|asf|wmv2|wmav2|320x240|320x180|512000|25|64000|44100|2|
120|32938|FLV - MPEG-4 format (.f4v)|.f4v|mp4|libx264|aac|640x480|640x360|640000|30|96000|48000|2|
121|32939|FLV - H.264 format (.flv)|.flv|flv|libx264|aac|640x480|640x360|640000|30|96000|48000|2|
122|32940|FLV - Flash Video Format (.flv)|.flv|flv|flv|libmp3lame|320x240|320x180|640000|30|96000|44100|2|
123|32941|SWF - Website format (.swf)|.swf|swf|flv|libmp3lame|352x288|352x198|400000|30|192000|44100|2|
)sheet";

// One line of the sheet, its cells mostly still text. An empty string stands for a dash, which is
// not the same as zero: row 5 has no frame or video codec, so no option is written for them.
struct SheetRow {
    // Runs from 0 to 123 without a gap, so a row's place in the vector from CatalogueSheet equals
    // this number. A row inserted in the middle means renumbering those after it.
    int index = 0;
    // Not sorted and not a fixed offset from the index: row 46 has 32852 and row 47 goes back to
    // 32849.
    int command = 0;
    // The name is more than a label: for the DVD rows ExpectedOptions searches it for NTSC to pick
    // the target.
    std::string name, extension, format, videoCodec, audioCodec;
    // Numbers stay as written because they are pasted into the option text. The wide frame may
    // also hold the word fixed, and the last field holds a kind of row or a quoted literal.
    std::string frame, wideFrame, videoBitrate, fps, audioBitrate, sampleRate, channels, other;
};

// Parses the whole sheet again on each call and returns a separate vector, so a test may alter its
// rows. A damaged line ends in an exception, from at() for a missing cell or from std::stoi for an
// index or command that is no number.
inline std::vector<SheetRow> CatalogueSheet()
{
    std::vector<SheetRow> rows;
    std::istringstream in(kCatalogueSheet);
    for (std::string line; std::getline(in, line);) {
        // Skips the blank line the literal starts with, which has no number for std::stoi to read.
        if (line.empty())
            continue;
        const std::vector<std::string> cells = Split(line, '|');
        // Only a cell that is exactly one dash counts as not set, so the dashes inside names and
        // inside "-target pal-vcd " survive.
        auto none = [](const std::string& cell) { return cell == "-" ? std::string() : cell; };
        SheetRow row;
        // Index and command must be present in each row, so they bypass the dash rule; a dash here
        // would throw.
        row.index = std::stoi(cells.at(0));
        row.command = std::stoi(cells.at(1));
        row.name = cells.at(2);
        row.extension = cells.at(3);
        row.format = none(cells.at(4));
        row.videoCodec = none(cells.at(5));
        row.audioCodec = none(cells.at(6));
        row.frame = none(cells.at(7));
        row.wideFrame = none(cells.at(8));
        row.videoBitrate = none(cells.at(9));
        row.fps = none(cells.at(10));
        row.audioBitrate = none(cells.at(11));
        row.sampleRate = none(cells.at(12));
        row.channels = none(cells.at(13));
        // Most rows end with a bar and nothing after it. The size test gives an empty string
        // whether or not Split returns that last empty cell, where at(14) alone could throw.
        row.other = cells.size() > 14 ? cells.at(14) : std::string();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace testsupport

namespace testsupport {

// The option text a sheet row must give, written out from the sheet's own columns.
// `wide` says whether the source is wider than 14:9.
inline std::string ExpectedOptions(const SheetRow& row, bool wide)
{
    // DVD rows must be caught before the general path, which would write their -vb 6000000 and -ab
    // 448000. Row 50 with a wide source gives "-target ntsc-dvd -ps 2000000000 -aspect 16:9 "; row
    // 51 with a narrow one gives pal-dvd and 4:3.
    if (row.other == "DVD") {
        const std::string target = row.name.find("NTSC") != std::string::npos ? "ntsc-dvd" : "pal-dvd";
        return "-target " + target + " -ps 2000000000 -aspect " + (wide ? "16:9 " : "4:3 ");
    }
    // A quoted last column is the complete option text, whatever the source's shape, and the row's
    // bit rates are not written. Dropping the first and last character removes the quotes but
    // keeps the inner trailing blank: row 52 gives "-target ntsc-svcd ". The empty test comes
    // first because front() needs a character.
    if (!row.other.empty() && row.other.front() == '"')
        return row.other.substr(1, row.other.size() - 2);

    // Frame rates as they reach the engine: six decimals of the nearest single-precision value.
    auto rate = [](const std::string& fps) {
        // 29.97 has no exact single-precision form; the nearest value is about 29.9699993, which
        // prints as 29.969999. 14.98 also lands slightly low, at about 14.9799995, but rounds back
        // to 14.980000.
        if (fps == "29.97") return std::string("29.969999");
        if (fps == "23.97") return std::string("23.969999");
        if (fps == "14.98") return std::string("14.980000");
        // Meant for whole rates, as 30 becomes 30.000000. A new fractional rate needs its own line
        // above, since this only appends and 12.5 would turn into 12.5.000000.
        return fps + ".000000";
    };
    // Each piece ends with a blank, so any of them can be left out without joining two options.
    // The order is part of the expectation: row 82 gives "-vn -f mp3 -acodec libmp3lame -ab 192000
    // -ar 44100 -ac 2 ".
    std::string text;
    // The flag depends on the last column, not on the empty video codec, so a new audio row needs
    // that note to get -vn.
    if (row.other == "audio only")
        text += "-vn ";
    if (!row.frame.empty()) {
        // A fixed frame keeps both its size and 4:3 for a wide source: row 56 gives "-s 1920x1080
        // -aspect 4:3 ". Row 6 repeats 1280x720 in the wide column instead, so its size stays but
        // a wide source gets 16:9. Writing fixed and repeating the frame are therefore not
        // interchangeable.
        const bool useWide = wide && row.wideFrame != "fixed";
        text += "-s " + (useWide ? row.wideFrame : row.frame) + (useWide ? " -aspect 16:9 " : " -aspect 4:3 ");
    }
    if (!row.format.empty()) text += "-f " + row.format + " ";
    if (!row.videoBitrate.empty()) text += "-vb " + row.videoBitrate + " ";
    if (!row.fps.empty()) text += "-r " + rate(row.fps) + " ";
    if (!row.videoCodec.empty()) text += "-vcodec " + row.videoCodec + " ";
    // FFmpeg's own aac encoder was long marked experimental and refused to run without this flag.
    // The other codecs in the sheet go without it.
    if (!row.audioCodec.empty())
        text += "-acodec " + row.audioCodec + (row.audioCodec == "aac" ? " -strict experimental " : " ");
    // Each column is judged by itself: rows 93 and 94 have no audio bit rate but still get "-ar
    // 48000 -ac 2 ", while row 43 gets -ab 12200 and neither of the other two.
    if (!row.audioBitrate.empty()) text += "-ab " + row.audioBitrate + " ";
    if (!row.sampleRate.empty()) text += "-ar " + row.sampleRate + " ";
    if (!row.channels.empty()) text += "-ac " + row.channels + " ";
    // The trailing blank stays in the result, so an exact comparison must not trim one side only.
    return text;
}

}  // namespace testsupport
