// The preview module's entry point: the program loads this library (and GStreamer with
// it) on the first Play.
#include "preview/CDXGraph.h"

extern "C" Q_DECL_EXPORT PlaybackGraph* clipforge_create_playback_graph()
{
    return new CDXGraph();
}
