/*
 * Checks how objects are stored in messages and rebuilt from them by class name. Archive() writes
 * an object's fields and its class names; instantiate_object() reads a name back, finds the static
 * Instantiate() of that class and has it build the object. The small classes at the top cover the
 * naming cases: unnamed, self-named, derived and inside a namespace. Some tests also check errno,
 * which carries the reason where the result is just false or null.
 */
#include <Archivable.h>
#include <Handler.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

// At namespace scope and exported from the test program, so that
// find_instantiation_func() can find their Instantiate() by name.
class ArchivableTestPlain : public BArchivable {
public:
	ArchivableTestPlain() = default;
	explicit ArchivableTestPlain(BMessage* from) : BArchivable(from)
	{
		from->FindInt32("size", &size);
	}

	// Returns null unless the archive names this class. The new object belongs to the caller.
	static BArchivable* Instantiate(BMessage* from)
	{
		if (!validate_instantiation(from, "ArchivableTestPlain"))
			return nullptr;
		return new ArchivableTestPlain(from);
	}

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		// Stores the own field first and passes on a failure, so the base class is not called for
		// an incomplete archive.
		status_t status = into->AddInt32("size", size);
		return status != B_OK ? status : BArchivable::Archive(into, deep);
	}

	int32 size = 0;
};

// Records its own name first, the way the library's classes do.
class ArchivableTestNamed : public BArchivable {
public:
	status_t Archive(BMessage* into, bool deep = true) const override
	{
		into->AddString(B_CLASS_FIELD, "ArchivableTestNamed");
		return BArchivable::Archive(into, deep);
	}
};

// Inherits an Archive() that records the parent's name. The base class must notice that the real
// class differs and add that name after it.
class ArchivableTestDerived : public ArchivableTestNamed {};

namespace vttest {
// Its qualified name tests that the lookup handles a namespace. Instantiate() ignores the message
// because only its address is compared.
class ArchivableTestNested : public BArchivable {
public:
	static BArchivable* Instantiate(BMessage*)
	{
		return new ArchivableTestNested;
	}
};
} // namespace vttest

namespace {

std::vector<std::string> ClassNames(const BMessage& archive)
{
	std::vector<std::string> names;
	const char* name = nullptr;
	// The first index without a string ends the loop, so an archive without class names gives an
	// empty list.
	for (int32 i = 0; archive.FindString(B_CLASS_FIELD, i, &name) == B_OK; i++)
		names.push_back(name);
	return names;
}

TEST(Archivable, ArchiveRecordsTheDynamicClassNameOnce)
{
	struct Case {
		const char* label;
		std::unique_ptr<BArchivable> object;
		std::vector<std::string> expected;
	};
	Case cases[] = {
	    {"plain", std::make_unique<ArchivableTestPlain>(),
	        {"ArchivableTestPlain"}},
	    {"named itself", std::make_unique<ArchivableTestNamed>(),
	        {"ArchivableTestNamed"}},
	    {"derived from a named class",
	        std::make_unique<ArchivableTestDerived>(),
	        {"ArchivableTestNamed", "ArchivableTestDerived"}},
	    {"in a namespace", std::make_unique<vttest::ArchivableTestNested>(),
	        {"vttest::ArchivableTestNested"}},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessage archive;
		// Called through a base pointer, so the recorded name has to come from the object's
		// dynamic type.
		ASSERT_EQ(c.object->Archive(&archive), B_OK);
		EXPECT_EQ(ClassNames(archive), c.expected);
		type_code type = 0;
		ASSERT_EQ(archive.GetInfo(B_CLASS_FIELD, &type), B_OK);
		EXPECT_EQ(type, B_STRING_TYPE);
	}
	// A null message is refused with an error instead of being written to.
	EXPECT_EQ(BArchivable().Archive(nullptr), B_BAD_VALUE);
}

TEST(Archivable, ValidateInstantiationLooksAtEveryClassName)
{
	BMessage archive;
	archive.AddString(B_CLASS_FIELD, "Derived");
	archive.AddString(B_CLASS_FIELD, "Base");
	// Either name in the list is accepted, whatever its position.
	EXPECT_TRUE(validate_instantiation(&archive, "Derived"));
	EXPECT_TRUE(validate_instantiation(&archive, "Base"));

	// Reset before each failing call, so that the code found afterwards cannot be left over from
	// an earlier one.
	errno = 0;
	EXPECT_FALSE(validate_instantiation(&archive, "Other"));
	EXPECT_EQ(errno, B_MISMATCHED_VALUES);
	errno = 0;
	BMessage empty;
	EXPECT_FALSE(validate_instantiation(&empty, "Base"));
	EXPECT_EQ(errno, B_MISMATCHED_VALUES);
	errno = 0;
	EXPECT_FALSE(validate_instantiation(nullptr, "Base"));
	EXPECT_EQ(errno, B_BAD_VALUE);
}

TEST(Archivable, FindInstantiationFuncFindsStaticInstantiate)
{
	// Comparing function addresses proves that the lookup found this class's own function, without
	// building an object.
	EXPECT_EQ(find_instantiation_func("ArchivableTestPlain"),
	    &ArchivableTestPlain::Instantiate);
	EXPECT_EQ(find_instantiation_func("vttest::ArchivableTestNested"),
	    &vttest::ArchivableTestNested::Instantiate);
	EXPECT_EQ(find_instantiation_func("BHandler"), &BHandler::Instantiate);

	// The first name belongs to a real class that has no Instantiate(); the others are unknown,
	// malformed, empty or null, and all must give null.
	const char* notClasses[] = {"ArchivableTestNamed", "NoSuchClass", "",
	    "two words", "1st", "a::", "::a", nullptr};
	for (const char* name : notClasses) {
		SCOPED_TRACE(name != nullptr ? name : "(null)");
		EXPECT_EQ(find_instantiation_func(name), nullptr);
	}
}

TEST(Archivable, InstantiateObjectRebuildsTheMostDerivedClass)
{
	ArchivableTestPlain original;
	original.size = 12;
	BMessage archive;
	ASSERT_EQ(original.Archive(&archive), B_OK);
	std::unique_ptr<BArchivable> copy(instantiate_object(&archive));
	// Null if the object is missing or of another class, so the assertion below covers both
	// failures.
	auto* plain = dynamic_cast<ArchivableTestPlain*>(copy.get());
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->size, 12);

	BMessage unknown;
	unknown.AddString(B_CLASS_FIELD, "NoSuchClass");
	errno = 0;
	EXPECT_EQ(instantiate_object(&unknown), nullptr);
	EXPECT_EQ(errno, B_BAD_VALUE);
	// Without a class name there is nothing to look up, so the result is null, as for a null
	// message.
	BMessage empty;
	EXPECT_EQ(instantiate_object(&empty), nullptr);
	EXPECT_EQ(instantiate_object(nullptr), nullptr);
}

TEST(Archivable, HandlerArchivesItsName)
{
	BHandler handler("keeper");
	BMessage archive;
	ASSERT_EQ(handler.Archive(&archive), B_OK);
	EXPECT_STREQ(archive.GetString("_name"), "keeper");
	EXPECT_EQ(ClassNames(archive), std::vector<std::string>{"BHandler"});

	// Here the class comes from the library rather than the test program, so the lookup must reach
	// beyond the program itself.
	std::unique_ptr<BArchivable> copy(instantiate_object(&archive));
	auto* rebuilt = dynamic_cast<BHandler*>(copy.get());
	ASSERT_NE(rebuilt, nullptr);
	EXPECT_STREQ(rebuilt->Name(), "keeper");

	BMessage wrong;
	// The archive names a different class and not BHandler, so BHandler must decline to build from
	// it.
	wrong.AddString(B_CLASS_FIELD, "BLooper");
	EXPECT_EQ(BHandler::Instantiate(&wrong), nullptr);
}

} // namespace
