// The main of every test program: runs the tests, then stops the display
// server before static objects go, as every program of the toolkit does.
#include <server/DisplayServer.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	int result = RUN_ALL_TESTS();
	BPrivate::DisplayServer::Shutdown();
	return result;
}
