// Plays a file through CDXGraph into a shown VideoArea until its end or for a number of
// seconds, as the preview pane will: for bench/preview_bench.sh.
//   preview_harness FILE SECONDS [WIDTH HEIGHT]     (the area is 248x186 unless given)
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "preview/CDXGraph.h"
#include "preview/VideoArea.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: preview_harness FILE SECONDS [WIDTH HEIGHT]\n");
        return 2;
    }
    VideoArea area;
    area.resize(argc == 5 ? std::atoi(argv[3]) : 248, argc == 5 ? std::atoi(argv[4]) : 186);
    area.show();

    CDXGraph graph;
    if (!graph.CreateGraph() || !graph.SetDisplayWindow(&area) || !graph.RenderMediaFile(argv[1])) {
        std::fprintf(stderr, "preview_harness: cannot play %s\n", argv[1]);
        return 1;
    }
    QObject::connect(&graph, &CDXGraph::Rendered, &application, [&](bool ready) {
        if (!ready) {
            std::fprintf(stderr, "preview_harness: cannot play %s\n", argv[1]);
            application.exit(1);
        }
    });
    QObject::connect(&graph, &CDXGraph::GraphEvent, &application, [&] {
        long code = 0;
        while (graph.GetEvent(code))
            application.exit(code == CDXGraph::EC_COMPLETE ? 0 : 1);
    });
    graph.SetEventWindow(&application, 1044);
    graph.PauseGraph();
    graph.RunGraph();
    QTimer::singleShot(static_cast<int>(std::atof(argv[2]) * 1000), &application, [&] { application.exit(0); });
    const int status = application.exec();
    double position = 0.0;
    graph.GetPositionSeconds(position);
    std::printf("played to %.2f s, last frame %dx%d\n", position, area.Frame().width(), area.Frame().height());
    return status;
}
