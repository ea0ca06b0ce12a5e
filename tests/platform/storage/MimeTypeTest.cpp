/*
 * Checks BMimeType as a plain value, without touching files: which strings are valid types, how a
 * type is set and cleared, how two compare, and how a supertype is taken from a full type. An
 * invalid string is never kept, so a refused type has no text and equals nothing.
 */
#include <MimeType.h>

#include <gtest/gtest.h>

#include <string>

TEST(BMimeType, ValidityOfTypeStrings)
{
	struct Case {
		const char* type;
		bool valid;
	};
	// A supertype alone is valid, but a slash needs text on both sides and may occur only once.
	// Spaces, control characters and marks such as quotes, brackets and semicolons are refused.
	const Case cases[] = {
	    {"text/plain", true},
	    {"image", true},
	    {"application/x-vnd.Be-elfexecutable", true},
	    {"application/vnd.ms-excel+xml", true},
	    {"", false},
	    {"/plain", false},
	    {"text/", false},
	    {"text/plain/extra", false},
	    {"text plain", false},
	    {"text/pl ain", false},
	    {"text/plain;", false},
	    {"text/(plain)", false},
	    {"text/\"plain\"", false},
	    {"text/pl\tain", false},
	    {"text/\x7f", false},
	};
	for (const Case& c : cases) {
		// The static check and an object made from the same string must agree.
		EXPECT_EQ(BMimeType::IsValid(c.type), c.valid) << c.type;
		BMimeType type(c.type);
		EXPECT_EQ(type.IsValid(), c.valid) << c.type;
		EXPECT_EQ(type.InitCheck(), c.valid ? B_OK : B_BAD_VALUE) << c.type;
		if (c.valid)
			EXPECT_STREQ(type.Type(), c.type);
		else
			EXPECT_EQ(type.Type(), nullptr) << c.type;
	}
	EXPECT_FALSE(BMimeType::IsValid(nullptr));
}

TEST(BMimeType, LengthLimitLeavesRoomForTheTerminator)
{
	// "a/" and B_MIME_TYPE_LENGTH - 3 letters make B_MIME_TYPE_LENGTH - 1 characters, which fills
	// the limit together with the terminator. One letter more is refused.
	const std::string longest = "a/" + std::string(B_MIME_TYPE_LENGTH - 3, 'b');
	EXPECT_TRUE(BMimeType::IsValid(longest.c_str()));
	EXPECT_FALSE(BMimeType::IsValid((longest + "b").c_str()));
}

TEST(BMimeType, SetToReplacesOrUnsetsAndUnsetStartsOver)
{
	BMimeType type;
	EXPECT_EQ(type.InitCheck(), B_NO_INIT);
	EXPECT_EQ(type.Type(), nullptr);

	EXPECT_EQ(type.SetTo("Text/Plain"), B_OK);
	EXPECT_STREQ(type.Type(), "Text/Plain");
	EXPECT_EQ(type.SetTo("not a type"), B_BAD_VALUE);
	// A refused SetTo() also drops the type held before, so the object does not go on as
	// "Text/Plain".
	EXPECT_EQ(type.Type(), nullptr);
	EXPECT_FALSE(type == "not a type");
	EXPECT_EQ(type.SetTo(nullptr), B_BAD_VALUE);

	type.SetTo("image/png");
	type.Unset();
	EXPECT_EQ(type.InitCheck(), B_NO_INIT);
	EXPECT_FALSE(type.IsValid());
}

TEST(BMimeType, EqualityIgnoresCaseAndNeedsTwoValidTypes)
{
	const BMimeType plain("text/plain");
	EXPECT_TRUE(plain == "text/plain");
	EXPECT_TRUE(plain == "TEXT/Plain");
	EXPECT_TRUE(plain == BMimeType("Text/PLAIN"));
	EXPECT_FALSE(plain == "text/plain2");
	EXPECT_FALSE(plain == "text");
	EXPECT_FALSE(plain == "text/html");
	EXPECT_TRUE(plain != "text/html");
	EXPECT_FALSE(plain == static_cast<const char*>(nullptr));
	EXPECT_FALSE(plain == "");

	const BMimeType unset;
	EXPECT_FALSE(unset == plain);
	// Unset types differ even from each other, so equality here always means two valid types.
	EXPECT_FALSE(unset == BMimeType());
	EXPECT_FALSE(BMimeType("bad type") == "bad type");
}

TEST(BMimeType, SupertypeOfASubtypeAndRefusalsThatLeaveTheArgument)
{
	const BMimeType png("Image/PNG");
	EXPECT_FALSE(png.IsSupertypeOnly());
	BMimeType super;
	ASSERT_EQ(png.GetSupertype(&super), B_OK);
	// The supertype keeps the spelling it was given; only comparing ignores case.
	EXPECT_STREQ(super.Type(), "Image");
	EXPECT_TRUE(super.IsSupertypeOnly());
	EXPECT_TRUE(super == "image");

	BMimeType untouched("text/plain");
	// A supertype alone has none above it, which is a bad value, while an unset type answers
	// B_NO_INIT. Neither may write to the argument.
	EXPECT_EQ(super.GetSupertype(&untouched), B_BAD_VALUE);
	EXPECT_EQ(BMimeType().GetSupertype(&untouched), B_NO_INIT);
	EXPECT_EQ(png.GetSupertype(nullptr), B_BAD_VALUE);
	EXPECT_STREQ(untouched.Type(), "text/plain");
	EXPECT_FALSE(BMimeType().IsSupertypeOnly());
}
