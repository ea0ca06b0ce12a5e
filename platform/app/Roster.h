// The roster: which programs of the user exist, which run, and how to
// start them or the files they open.
//
// Programs are known by their signature (a MIME type "application/..."),
// kept with their identity in the resources of the program file
// (AppFileInfo.h). Each program that builds its application object
// registers itself: as running, while it runs, and as the program file of
// its signature, for as long as the file stays (AppRegistry.h has where).
// FindApp() believes a registered file only when the file still carries
// the signature; it then looks in the folder of the calling program and in
// the folders of PATH.
//
// Launch() starts a program by signature and hands it its launch messages
// before its ReadyToRun(). A program flagged B_SINGLE_LAUNCH or
// B_EXCLUSIVE_LAUNCH runs once per signature: when it runs already, its
// launch messages go to the running instance instead, which is activated
// (B_APP_ACTIVATED), and Launch() gives B_ALREADY_RUNNING with that
// instance's team. A program started by hand behaves the same, see
// BApplication.
//
// Launch(const entry_ref*) runs a program file that carries its identity
// (as a launch by its signature would, but this very file) and opens any
// other file, a bare executable included, with the desktop's opener,
// xdg-open, or with the program that the environment variable VTL_OPENER
// names instead (tests replace the desktop that way). The opener gets the file's path as its only
// argument; it is started with an argument vector, never through a shell.
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Entry.h>
#include <MimeType.h>
#include <OS.h>

class BList;
class BMessage;

// Launch flags of a program, kept in its 'APPF' resource.
#define B_SINGLE_LAUNCH 0x0
#define B_MULTIPLE_LAUNCH 0x1
#define B_EXCLUSIVE_LAUNCH 0x2
#define B_LAUNCH_MASK 0x3
#define B_BACKGROUND_APP 0x4
#define B_ARGV_ONLY 0x8

struct app_info {
	app_info();
	~app_info();

	thread_id thread;
	team_id team;
	port_id port;  // not used on this platform: always -1
	uint32 flags;
	entry_ref ref; // the program file
	char signature[B_MIME_TYPE_LENGTH];
};

class BRoster {
public:
	BRoster();
	~BRoster();

	bool IsRunning(const char* signature) const;
	// The team of a running program with the signature, or B_ERROR.
	team_id TeamFor(const char* signature) const;
	// The earliest started program that runs with the signature; B_ERROR
	// when none does.
	status_t GetAppInfo(const char* signature, app_info* info) const;
	status_t GetRunningAppInfo(team_id team, app_info* info) const;

	// The program file for a signature; B_LAUNCH_FAILED_APP_NOT_FOUND when
	// none carries it.
	status_t FindApp(const char* signature, entry_ref* app) const;

	// The initial message may be null. Messages of the list are BMessage*.
	// `args` are the arguments after the program's name.
	status_t Launch(const char* signature, BMessage* initialMessage = nullptr,
	    team_id* team = nullptr) const;
	status_t Launch(const char* signature, BList* messageList,
	    team_id* team = nullptr) const;
	status_t Launch(const char* signature, int argc, const char* const* args,
	    team_id* team = nullptr) const;
	// B_ENTRY_NOT_FOUND for a file that does not exist. For a file opened by
	// the opener, the team is the opener's and the message is not used.
	status_t Launch(const entry_ref* ref,
	    const BMessage* initialMessage = nullptr,
	    team_id* team = nullptr) const;
};

extern const BRoster* be_roster;

#endif
