#pragma once
// Geometry shared by the picture renderer and the windows that lay their controls over the
// pictures (the login window's two buttons are part of its picture).

#include <QRect>
#include <QSize>

namespace pictures {

inline constexpr QSize kSplashSize{600, 360};
inline constexpr QSize kLoginSize{520, 320};
// Login window: where the fields and the caption-less buttons sit on the picture.
inline constexpr QRect kLoginNameField{214, 150, 210, 26};
inline constexpr QRect kLoginPasswordField{214, 188, 210, 26};
inline constexpr QRect kLoginButton{168, 244, 88, 32};
inline constexpr QRect kCancelButton{276, 244, 88, 32};

inline constexpr QSize kBannerSize{1920, 72};
inline constexpr QSize kTopSize{800, 56};
inline constexpr QSize kToolSize{800, 40};
inline constexpr int kSideIconSize = 32;
inline constexpr int kTabIconSize = 16;
inline constexpr int kTabIconCount = 6;

} // namespace pictures
