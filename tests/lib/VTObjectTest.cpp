#include <VTObject.h>
#include <VTPoints.h>

#include <Invoker.h>
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

// An object that overrides nothing: what every host sees of the base.
class PlainObject : public VTObject {};

// A message that counts how many of its kind are alive.
class CountedMessage : public BMessage {
public:
	explicit CountedMessage(uint32 what) : BMessage(what) { sAlive++; }

	~CountedMessage() override { sAlive--; }

	static int sAlive;
};

int CountedMessage::sAlive = 0;

// A running looper that reports the first 'MwUp' it receives, standing in
// for the main window.
class HostLooper : public BLooper {
public:
	HostLooper() : BLooper("host") {}

	std::future<uint32> Received() { return fReceived.get_future(); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'MwUp' && !fReported) {
			fReported = true;
			fReceived.set_value(message->what);
			return;
		}
		BLooper::MessageReceived(message);
	}

private:
	std::promise<uint32> fReceived;
	bool fReported = false;
};

} // namespace

TEST(VTObject, TheBaseYieldsEmptySetsAndNoPanel)
{
	PlainObject object;
	std::unique_ptr<VTPoints> first(object.Update(0));
	std::unique_ptr<VTPoints> second(object.Update(0.5f));
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first.get(), second.get());
	EXPECT_EQ(first->CountPoints(), 0u);
	EXPECT_EQ(second->CountPoints(), 0u);
	EXPECT_EQ(object.CreateView(), nullptr);
}

TEST(VTObject, SetsOutliveTheirObject)
{
	std::unique_ptr<VTObject> object(new PlainObject);
	std::unique_ptr<VTPoints> first(object->Update(0));
	std::unique_ptr<VTPoints> second(object->Update(0));
	object.reset();
	first.reset();
	EXPECT_EQ(second->CountPoints(), 0u);
}

TEST(VTObject, TheInvokerStartsEmpty)
{
	PlainObject object;
	EXPECT_EQ(object.invoker.Message(), nullptr);
	EXPECT_EQ(object.invoker.Target(), nullptr);
	EXPECT_EQ(object.invoker.Invoke(), B_BAD_VALUE);
}

TEST(VTObject, DeletingTheObjectFreesTheInvokersMessage)
{
	ASSERT_EQ(CountedMessage::sAlive, 0);
	VTObject* object = new PlainObject;
	object->invoker.SetMessage(new CountedMessage('MwUp'));
	EXPECT_EQ(CountedMessage::sAlive, 1);
	EXPECT_EQ(object->invoker.Command(), uint32('MwUp'));

	// Replacing the message frees the old one; deleting through the base
	// class's destructor frees the last.
	object->invoker.SetMessage(new CountedMessage('MwUp'));
	EXPECT_EQ(CountedMessage::sAlive, 1);
	delete object;
	EXPECT_EQ(CountedMessage::sAlive, 0);
}

TEST(VTObject, InvokePostsTheHostsMessageToItsTarget)
{
	HostLooper* host = new HostLooper;
	std::future<uint32> received = host->Received();
	host->Run();

	PlainObject object;
	object.invoker.SetMessage(new BMessage('MwUp'));
	object.invoker.SetTarget(host);
	EXPECT_EQ(object.invoker.Invoke(), B_OK);
	// The invoker keeps its message for the next change.
	EXPECT_NE(object.invoker.Message(), nullptr);

	const bool arrived = received.wait_for(std::chrono::seconds(10))
	                     == std::future_status::ready;
	EXPECT_TRUE(arrived);
	if (arrived) {
		EXPECT_EQ(received.get(), uint32('MwUp'));
	}

	ASSERT_TRUE(host->Lock());
	host->Quit();
}
