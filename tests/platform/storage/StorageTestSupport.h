// A fresh folder for each test, made with mkdtemp() and removed with all
// it holds afterwards, and small helpers to fill it.
#ifndef _STORAGE_TEST_SUPPORT_H
#define _STORAGE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class StorageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* base = getenv("TMPDIR");
		std::string pattern
		    = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		      + "/vtl-storage-XXXXXX";
		char* made = mkdtemp(pattern.data());
		ASSERT_NE(made, nullptr);
		// The folder's real path, so that it compares equal to what the
		// kit resolves.
		fRoot = std::filesystem::canonical(made).string();
	}

	void TearDown() override
	{
		if (!fRoot.empty()) {
			std::error_code ignored;
			std::filesystem::remove_all(fRoot, ignored);
		}
	}

	std::string At(const std::string& relative) const
	{
		return fRoot + "/" + relative;
	}

	void WriteText(const std::string& relative, const std::string& text)
	{
		std::ofstream out(At(relative), std::ios::binary | std::ios::trunc);
		ASSERT_TRUE(out.good()) << relative;
		out << text;
	}

	std::string ReadText(const std::string& relative) const
	{
		std::ifstream in(At(relative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	void MakeFolder(const std::string& relative)
	{
		ASSERT_EQ(mkdir(At(relative).c_str(), 0755), 0) << relative;
	}

	void MakeLink(const std::string& target, const std::string& relative)
	{
		ASSERT_EQ(symlink(target.c_str(), At(relative).c_str()), 0) << relative;
	}

	bool Exists(const std::string& relative) const
	{
		struct stat st;
		return lstat(At(relative).c_str(), &st) == 0;
	}

	const char* Root() const { return fRoot.c_str(); }

	std::string fRoot;
};

#endif
