// A small program that opens the 3D window on a generated torus of 20,000
// coloured points, so the window can be watched and handled on its own: it
// spins, follows drags and keeps a flick's spin. The window has no close
// box; the program quits when the application is asked to (an interrupt or
// termination signal asks it, too).
//
// Its settings, the window's frame, live in a store of its own, the file
// "Vantrel/ViewDemo" in the settings folder, so it never touches the
// toolkit's settings.
#include "ViewWindow.h"

#include <Preferences.h>
#include <StartUp.h>

#include <Application.h>
#include <Directory.h>
#include <FindDirectory.h>
#include <Messenger.h>
#include <Path.h>
#include <VTPoints.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const char* const s_signature = "application/x-vnd.AKelmon-Vantrel.ViewDemo";
const unsigned int s_rings = 200;
const unsigned int s_pointsPerRing = 100;
const float s_majorRadius = 0.65f;
const float s_minorRadius = 0.3f;
const float s_twoPi = 6.28318530718f;

// A colour wheel: the hue runs once around as `turn` goes from 0 to 1.
rgb_color Hue(float turn)
{
	const float h = 6.0f * (turn - std::floor(turn));
	const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
	float r = 0, g = 0, b = 0;
	switch (int(h)) {
	case 0:
		r = 1;
		g = x;
		break;
	case 1:
		r = x;
		g = 1;
		break;
	case 2:
		g = 1;
		b = x;
		break;
	case 3:
		g = x;
		b = 1;
		break;
	case 4:
		r = x;
		b = 1;
		break;
	default:
		r = 1;
		b = x;
		break;
	}
	return make_color(uint8(r * 255.0f), uint8(g * 255.0f), uint8(b * 255.0f));
}

// A torus around the Y axis, coloured by the angle around that axis.
VTPoints* MakeTorus()
{
	const unsigned int count = s_rings * s_pointsPerRing;
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	coords.reserve(3 * count);
	colors.reserve(count);
	for (unsigned int i = 0; i < s_rings; i++) {
		const float u = s_twoPi * float(i) / float(s_rings);
		const rgb_color color = Hue(float(i) / float(s_rings));
		for (unsigned int j = 0; j < s_pointsPerRing; j++) {
			const float v = s_twoPi * float(j) / float(s_pointsPerRing);
			const float d = s_majorRadius + s_minorRadius * std::cos(v);
			coords.insert(
			    coords.end(), {d * std::cos(u), s_minorRadius * std::sin(v),
			                      d * std::sin(u)});
			colors.push_back(color);
		}
	}
	return new VTPoints(count, coords.data(), colors.data());
}

class DemoApp : public BApplication {
public:
	DemoApp() : BApplication(s_signature) {}

	void ReadyToRun() override
	{
		ViewWindow* window = new ViewWindow(BRect(200, 200, 599, 499));
		window->NewPoints(MakeTorus());
	}
};

// The settings file, in a folder made when missing; empty when there is
// no settings folder, and the demo then runs with a store that writes
// nowhere.
BPath SettingsPath()
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK)
		return BPath();
	path.Append("Vantrel");
	if (create_directory(path.Path(), 0755) != B_OK)
		return BPath();
	path.Append("ViewDemo");
	return path;
}

} // namespace

int main()
{
	// Every thread made from here on inherits the blocked signals, so only
	// the waiting thread receives them.
	BlockQuitSignals();
	// Without a display the window would turn unseen.
	if (!DisplayAvailable("vtlviewdemo"))
		return 1;
	DemoApp app;
	if (app.InitCheck() != B_OK) {
		std::fprintf(stderr, "vtlviewdemo: cannot start the application\n");
		return 1;
	}
	const BPath path = SettingsPath();
	g_Preferences = new Preferences(path.Path() != nullptr ? path.Path() : "");

	TakeQuitSignals(BMessenger(&app));
	app.Run();

	g_Preferences->WaitForEnd();
	delete g_Preferences;
	g_Preferences = nullptr;
	return 0;
}
