#pragma once
// The screen a tap on a hi-res list row opens, made from what the row's data asks for.
#include "app/browser/VRLHiResListData.h"

#include "app/library/SongLibrary.h"

#include "platform/ui/UIViewController.h"

#include <memory>

namespace VRLHiResListPush
{

/// The album tracks screen (or the albums list of a genre) of the request, on the library.
std::shared_ptr<UIViewController> makeScreen(const VRLHiResPushRequest& request, SongLibrary& library);

} // namespace VRLHiResListPush
