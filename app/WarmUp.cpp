/*
 * Runs each warm-up step as its own async task, early before the QApplication exists and late
 * after it, and keeps the futures so that Finish, which the destructor also calls, can wait for
 * them.
 */
#include "app/WarmUp.h"

#include <QString>

#include "controls/SkinFont.h"
#include "controls/SkinIds.h"
#include "controls/SkinResources.h"
#include "profiles/Catalogue.h"

WarmUp::~WarmUp()
{
    Finish();
}

void WarmUp::Finish()
{
    // A step that was never started has an invalid future, which must not be waited on.
    for (std::future<void>* step : {&early, &late})
        if (step->valid())
            step->wait();
}

void WarmUp::BeforeApplication()
{
    early = std::async(std::launch::async, [] {
        profiles::Catalogue::BuiltIns();
        for (int size : skin::AppIconSizes(1.0))
            skin::Picture(skin::AppIconPath(size));
    });
}

void WarmUp::AfterApplication(double ratio)
{
    late = std::async(std::launch::async, [ratio] {
        skin::CaptionFamily();
        const QString path = skin::BitmapPath(skin::id::kMainBackground);
        if (ratio > 1.0)
            skin::LoadFine(path, skin::PictureSize(path));
        else
            skin::Picture(path);
    });
}
