#include <Archivable.h>

#include <Message.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string>
#include <typeinfo>

namespace {

// The class name as the source spells it, namespaces included.
std::string DemangledName(const std::type_info& type)
{
	int status = 0;
	char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
	if (status != 0 || name == nullptr)
		return type.name();
	std::string result(name);
	std::free(name);
	return result;
}

bool HasClassName(const BMessage* archive, const char* className)
{
	const char* name = nullptr;
	for (int32 i = 0; archive->FindString(B_CLASS_FIELD, i, &name) == B_OK;
	     i++) {
		if (std::strcmp(name, className) == 0)
			return true;
	}
	return false;
}

bool IsIdentifier(const std::string& part)
{
	if (part.empty() || (part[0] >= '0' && part[0] <= '9'))
		return false;
	for (char c : part) {
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		bool digit = c >= '0' && c <= '9';
		if (!letter && !digit && c != '_')
			return false;
	}
	return true;
}

// The Itanium ABI name of `static BArchivable* <name>::Instantiate(BMessage*)`;
// empty for a name that cannot be a class. "a::B" becomes "_ZN1a1B...".
std::string InstantiateSymbol(const char* className)
{
	std::string nested;
	std::string rest(className);
	while (true) {
		size_t separator = rest.find("::");
		std::string part = rest.substr(0, separator);
		if (!IsIdentifier(part))
			return std::string();
		nested += std::to_string(part.size()) + part;
		if (separator == std::string::npos)
			break;
		rest = rest.substr(separator + 2);
	}
	return "_ZN" + nested + "11InstantiateEP8BMessage";
}

} // namespace

BArchivable::BArchivable() {}

BArchivable::BArchivable(BMessage* /*from*/) {}

BArchivable::~BArchivable() {}

status_t BArchivable::Archive(BMessage* into, bool /*deep*/) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	// A subclass may have recorded its own name already; it is kept once.
	std::string name = DemangledName(typeid(*this));
	if (HasClassName(into, name.c_str()))
		return B_OK;
	return into->AddString(B_CLASS_FIELD, name.c_str());
}

BArchivable* BArchivable::Instantiate(BMessage* /*from*/)
{
	// The base class holds nothing worth rebuilding.
	errno = B_UNSUPPORTED;
	return nullptr;
}

status_t BArchivable::Perform(perform_code /*d*/, void* /*arg*/)
{
	return B_UNSUPPORTED;
}

void BArchivable::_ReservedArchivable1() {}

void BArchivable::_ReservedArchivable2() {}

void BArchivable::_ReservedArchivable3() {}

bool validate_instantiation(BMessage* from, const char* className)
{
	if (from == nullptr || className == nullptr) {
		errno = B_BAD_VALUE;
		return false;
	}
	if (HasClassName(from, className))
		return true;
	errno = B_MISMATCHED_VALUES;
	return false;
}

instantiation_func find_instantiation_func(const char* className)
{
	if (className == nullptr)
		return nullptr;
	std::string symbol = InstantiateSymbol(className);
	if (symbol.empty())
		return nullptr;
	void* address = dlsym(RTLD_DEFAULT, symbol.c_str());
	return reinterpret_cast<instantiation_func>(address);
}

BArchivable* instantiate_object(BMessage* from)
{
	if (from == nullptr) {
		errno = B_BAD_VALUE;
		return nullptr;
	}
	// The first name is the most derived class: the one to rebuild.
	const char* className = nullptr;
	if (from->FindString(B_CLASS_FIELD, &className) != B_OK) {
		errno = B_BAD_VALUE;
		return nullptr;
	}
	instantiation_func instantiate = find_instantiation_func(className);
	if (instantiate == nullptr) {
		errno = B_BAD_VALUE;
		return nullptr;
	}
	return instantiate(from);
}
