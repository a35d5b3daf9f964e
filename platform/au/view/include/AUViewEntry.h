#pragma once
// A view's component entry in one line:
//
//   TAMBLOR_AU_VIEW_ENTRY(matrixView, "lrms")   // exports matrixViewEntry, an 'auvw' of TMBR
//
// The bundle's identifier ("com.tamblor.<bundle>") becomes what the view base reports.
#include <AUComponentEntry.h>
#include <AudioUnit/AudioUnitCarbonView.h>

namespace tamblor::auview {

// The reverse-domain identifier of the bundle this code is linked into.
const char* bundleIdentifier();
struct BundleIdentifierRegistration {
    explicit BundleIdentifierRegistration(const char* identifier);
};

}  // namespace tamblor::auview

#ifdef TAMBLOR_BUNDLE_NAME
#define TAMBLOR_AU_VIEW_BUNDLE_ID "com.tamblor." TAMBLOR_BUNDLE_NAME
#else
#define TAMBLOR_AU_VIEW_BUNDLE_ID "com.tamblor.audiounit"
#endif

#define TAMBLOR_AU_VIEW_ENTRY(Class, subtype)                                                                   \
    static ::tamblor::auview::BundleIdentifierRegistration Class##BundleIdentifier_(TAMBLOR_AU_VIEW_BUNDLE_ID); \
    TAMBLOR_AU_ENTRY(Class, kAudioUnitCarbonViewComponentType, ::tamblor::au::fourcc(subtype),                  \
                     ::tamblor::au::fourcc("TMBR"))
