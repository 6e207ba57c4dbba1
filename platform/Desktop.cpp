/*
 * Keeps one shared Desktop, built empty on the first call.
 */
#include "platform/Desktop.h"

namespace platform {

Desktop& InstalledDesktop()
{
    static Desktop desktop;
    return desktop;
}

}  // namespace platform
